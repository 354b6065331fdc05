#pragma once

#include "config/moduleini.h"
#include "platform/apppath.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// A temporary program folder for one test: the settings module reads and writes
// VivUrireConfig.ini inside it.
class IniFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetAppFolderForTesting(m_dir.path());
        SetIniBaseName(QStringLiteral("VivUrireConfig"));
    }

    void TearDown() override { SetAppFolderForTesting(QString()); }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("VivUrireConfig.ini")); }

    // Puts the bytes into the settings file; nullopt leaves the folder without one.
    void putIni(const std::optional<QByteArray> &bytes) const
    {
        if (!bytes)
            return;
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(*bytes), bytes->size());
    }

    // The settings file's bytes; nullopt when there is no such file.
    std::optional<QByteArray> iniBytes() const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// Bytes of a text in the system code page, as the settings file holds it.
inline QByteArray SystemBytes(const QString &text)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

// Name generator for tables of cases that carry a `name`.
struct CaseName
{
    template<typename Info>
    std::string operator()(const Info &info) const
    {
        return info.param.name;
    }
};
