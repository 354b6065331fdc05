/*
 * Settles the prefix root once and builds every folder path from it as plain text. Whether a
 * folder exists is asked of the disk anew on each call.
 */
#include "wineprefix.h"

#include "pemachine.h"

#include <QDir>
#include <QFileInfo>

WinePrefix::WinePrefix(const QString &root)
    : m_root(root)
{}

WinePrefix WinePrefix::FromEnvironment(const QProcessEnvironment &environment)
{
    const QString fromEnvironment = environment.value(QStringLiteral("WINEPREFIX"));
    const QString root =
        fromEnvironment.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : fromEnvironment;
    // A relative root is resolved against the current directory, and a trailing '/' is dropped so
    // that the paths built from it have no double one.
    return WinePrefix(QDir::cleanPath(QDir(root).absolutePath()));
}

QString WinePrefix::WindowsFolder(const QString &name) const
{
    return m_root + QStringLiteral("/drive_c/windows/") + name;
}

bool WinePrefix::HasSystemFolder() const
{
    return QFileInfo(WindowsFolder(QStringLiteral("system32"))).isDir();
}

bool WinePrefix::HasWow64Folder() const
{
    return QFileInfo(WindowsFolder(QStringLiteral("syswow64"))).isDir();
}

QString WinePrefix::SystemFolderFor(const QString &controlFile) const
{
    // A control whose machine type cannot be read goes to system32.
    if (HasWow64Folder() && IsMachine32Bit(ReadPeMachine(controlFile)))
        return WindowsFolder(QStringLiteral("syswow64"));
    return WindowsFolder(QStringLiteral("system32"));
}
