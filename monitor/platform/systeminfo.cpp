/*
 * Tries a fixed list of system information programs in order and starts the first one installed.
 */
#include "platform/systeminfo.h"

#include "platform/programstarter.h"

const QStringList &SystemInfoPrograms()
{
    static const QStringList programs{
        QStringLiteral("hardinfo2"),   // GTK system profiler
        QStringLiteral("hardinfo"),    // its older name
        QStringLiteral("kinfocenter"), // KDE's information centre
        QStringLiteral("lshw-gtk"),    // hardware lister
    };
    return programs;
}

bool StartSystemInfoProgram(ProgramStarter &starter)
{
    for (const QString &name : SystemInfoPrograms()) {
        const QString path = starter.Find(name);
        // The first program found settles the result: if it fails to start, the later names are
        // not tried.
        if (!path.isEmpty())
            return starter.Start(path, {});
    }
    return false;
}
