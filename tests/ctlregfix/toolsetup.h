#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

class FormMain;

// One start of the fake wine: its working folder (symbolic links resolved), the
// WINEPREFIX it was given and its arguments.
struct WineCall
{
    QString workingFolder;
    QString prefix;
    QStringList arguments;
};

// A tool folder, a Wine prefix with its system32 folder and a fake wine first on PATH that
// records every start, all in one temporary folder. WINEPREFIX points at the prefix and
// the tool folder seam at the tool folder; both are restored afterwards.
class ToolSetup : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString ToolDir() const { return m_root.path() + QStringLiteral("/tool"); }
    QString PrefixDir() const { return m_root.path() + QStringLiteral("/prefix"); }
    QString System32Dir() const
    {
        return PrefixDir() + QStringLiteral("/drive_c/windows/system32");
    }
    QString Wow64Dir() const { return PrefixDir() + QStringLiteral("/drive_c/windows/syswow64"); }
    QString ScratchDir() const { return m_root.path(); }

    // Writes a file (a control or not) into the tool folder.
    void AddToolFile(const QString &name, const QByteArray &content = "control");
    // Makes the prefix a 64-bit one.
    void AddWow64Folder();
    // A window over the tool folder, its files listed.
    std::unique_ptr<FormMain> OpenTool() const;
    // Waits until the fake wine has recorded count starts; returns all recorded so far,
    // ordered by their arguments.
    QList<WineCall> WaitForWineCalls(qsizetype count) const;

    static QStringList LogLines(const FormMain &form);
    static QStringList ListedFiles(const FormMain &form);
    // The whole text of LBState (its tooltip when the shown text is shortened).
    static QString StateText(const FormMain &form);
    static std::optional<QByteArray> ReadWholeFile(const QString &path);
    // A minimal PE image header with the given machine type.
    static QByteArray PeImage(quint16 machine);

private:
    QList<WineCall> RecordedWineCalls() const;

    QTemporaryDir m_root;
    QByteArray m_savedPath;
    std::optional<QByteArray> m_savedPrefix;
};
