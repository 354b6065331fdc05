/*
 * Keeps one folder for the life of the process: a chosen file sets it, and each lookup checks that
 * it still exists as a folder before using it.
 */
#include "ui/dialogs/filedialogfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString FileDialogFolder()
{
    const QString &last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void RememberFileDialogFolder(const QString &filePath)
{
    // An empty path, as a cancelled dialog gives, leaves the folder unchanged.
    if (!filePath.isEmpty())
        lastFolder() = QFileInfo(filePath).absolutePath();
}

QString FileDialogSuggestion(const QString &fileName)
{
    return QDir(FileDialogFolder()).filePath(fileName);
}

void ForgetFileDialogFolderForTesting()
{
    lastFolder().clear();
}
