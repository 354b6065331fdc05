#pragma once

#include "config/moduleini.h"
#include "platform/apppath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A temporary program folder for as long as it lives: the settings file, Skin/ and the
// other files the program looks for beside itself are read and written inside it.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        SetAppFolderForTesting(m_dir.path());
        SetIniBaseName(QStringLiteral("VivUrireConfig"));
    }
    ~ProgramFolder() { SetAppFolderForTesting(QString()); }
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Path(const QString &relative = QString()) const { return m_dir.filePath(relative); }
    QString IniPath() const { return Path(QStringLiteral("VivUrireConfig.ini")); }

    QByteArray Read(const QString &relative) const
    {
        QFile file(Path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray IniBytes() const { return Read(QStringLiteral("VivUrireConfig.ini")); }

    // Writes a file below the folder, making its folders first.
    bool Write(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = Path(relative);
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
};
