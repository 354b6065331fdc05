#pragma once

#include <QProcessEnvironment>
#include <QString>

// The Wine prefix whose Windows folder stands for the system folder: WINEPREFIX when set,
// else ~/.wine.
class WinePrefix final
{
public:
    static WinePrefix FromEnvironment(const QProcessEnvironment &environment);

    // The prefix folder (absolute).
    QString Root() const { return m_root; }
    // drive_c/windows/system32 exists in the prefix.
    bool HasSystemFolder() const;
    // A 64-bit prefix: drive_c/windows/syswow64 exists.
    bool HasWow64Folder() const;
    // The folder a control belongs in: syswow64 for a 32-bit control in a 64-bit prefix
    // (32-bit programs see it as their system32), system32 otherwise. No trailing '/'.
    QString SystemFolderFor(const QString &controlFile) const;

private:
    explicit WinePrefix(const QString &root);
    QString WindowsFolder(const QString &name) const;

    QString m_root;
};
