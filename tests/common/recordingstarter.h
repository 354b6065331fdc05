#pragma once

#include "platform/programstarter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// A program starter that records what it would start instead of starting it, and
// searches only a temporary folder of stand-in executables.
class RecordingStarter final : public ProgramStarter
{
public:
    RecordingStarter() { SetSearchPaths({folder.path()}); }

    // Puts an executable file `name` on the search path.
    void Provide(const QString &name)
    {
        QFile file(QDir(folder.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    bool Start(const QString &program, const QStringList &arguments) override
    {
        started.emplace_back(program, arguments);
        return startResult;
    }

    QTemporaryDir folder;
    std::vector<std::pair<QString, QStringList>> started;
    bool startResult = true;
};
