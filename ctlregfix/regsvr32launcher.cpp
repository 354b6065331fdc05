/*
 * Builds the wine command for one control and starts it detached, so the caller learns whether
 * wine started but not whether the registration worked.
 */
#include "regsvr32launcher.h"

#include <QProcess>
#include <QProcessEnvironment>

Regsvr32Launcher::Regsvr32Launcher(const QString &wineProgram, const QString &prefix)
    : m_wineProgram(wineProgram)
    , m_prefix(prefix)
{}

QStringList Regsvr32Launcher::Arguments(const QString &name)
{
    const QString file = name.startsWith(u'-') ? QStringLiteral(".\\") + name : name;
    return {QStringLiteral("regsvr32"), file, QStringLiteral("/s")};
}

bool Regsvr32Launcher::Start(const QString &name, const QString &workingFolder) const
{
    QProcess process;
    process.setProgram(m_wineProgram);
    process.setArguments(Arguments(name));
    process.setWorkingDirectory(workingFolder);
    // The current environment is the base, so wine keeps variables such as PATH and HOME; insert
    // replaces a WINEPREFIX already there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), m_prefix);
    process.setProcessEnvironment(environment);
    return process.startDetached();
}
