#pragma once

#include <QString>
#include <QStringList>

// Starts other programs for the user: a program file and an argument list, detached,
// never through a shell, so no argument is ever parsed as a command line. Programs
// are looked up on PATH (or on the folders a test gives).
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;

    // Full path of the program `name` on the search path; empty when there is none.
    QString Find(const QString &name) const;

    // Starts `program` with `arguments` and does not wait for it; false when it
    // could not be started.
    virtual bool Start(const QString &program, const QStringList &arguments);

    // Folders to search instead of PATH; empty restores PATH.
    void SetSearchPaths(const QStringList &folders) { m_searchPaths = folders; }

private:
    QStringList m_searchPaths;
};

// The starter the windows use.
ProgramStarter &DefaultProgramStarter();
