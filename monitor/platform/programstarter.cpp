/*
 * Looks programs up and launches them detached through Qt, with one shared starter made at its
 * first use.
 */
#include "platform/programstarter.h"

#include <QProcess>
#include <QStandardPaths>

QString ProgramStarter::Find(const QString &name) const
{
    return QStandardPaths::findExecutable(name, m_searchPaths);
}

bool ProgramStarter::Start(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

ProgramStarter &DefaultProgramStarter()
{
    static ProgramStarter starter;
    return starter;
}
