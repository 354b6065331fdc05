/*
 * Works out the program folder as a path with a trailing separator, from the executable's folder
 * or from an override held for the process. Nothing is cached, so a changed override takes effect
 * at the next call.
 */
#include "platform/apppath.h"

#include <QCoreApplication>

namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString AppPathFromFolder(const QString &folder)
{
    const QString withSeparator = folder + u'/';
    QString result;
    result.reserve(withSeparator.size());
    for (qsizetype i = 0; i < withSeparator.size(); ++i) {
        result += withSeparator[i];
        // Skipping only the second of a pair means "a///b" becomes "a//b", not "a/b".
        if (withSeparator[i] == u'/' && i + 1 < withSeparator.size()
            && withSeparator[i + 1] == u'/')
            ++i; // the pair becomes one separator
    }
    return result;
}

QString GetAppPath()
{
    const QString &override = folderOverride();
    return AppPathFromFolder(override.isEmpty() ? QCoreApplication::applicationDirPath()
                                                : override);
}

void SetAppFolderForTesting(const QString &folder)
{
    folderOverride() = folder;
}
