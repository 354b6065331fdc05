/*
 * Supplies the tool's folder in a form to which a file name can be appended directly, with one
 * shared override that replaces the executable's folder while it is not empty.
 */
#include "toolfolder.h"

#include <QCoreApplication>

namespace {
QString &testingFolder()
{
    // Built on first use and shared by the getter and the setter.
    static QString folder;
    return folder;
}
} // namespace

QString FolderWithSeparator(const QString &folder)
{
    // QString::replace scans left to right without overlaps: "///" becomes "//".
    QString path = folder + u'/';
    return path.replace(QStringLiteral("//"), QStringLiteral("/"));
}

QString ToolFolder()
{
    const QString &testing = testingFolder();
    return FolderWithSeparator(testing.isEmpty() ? QCoreApplication::applicationDirPath()
                                                 : testing);
}

void SetToolFolderForTesting(const QString &folder)
{
    testingFolder() = folder;
}
