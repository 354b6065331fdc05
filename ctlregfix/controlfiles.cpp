/*
 * Collects the .ocx names of one folder. Directory entries pass a suffix test and then a stat that
 * follows links, and the names left are sorted.
 */
#include "controlfiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

bool IsRegularFile(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QStringList ListControlFiles(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &name : entries) {
        // A link to a device or a pipe is no control: copying it would never end.
        if (name.endsWith(QStringLiteral(".ocx"), Qt::CaseInsensitive)
            && IsRegularFile(dir.filePath(name)))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        // Names that are equal when case is ignored fall back to a case-sensitive comparison,
        // because std::sort keeps no order among equals: A.ocx comes before a.ocx on every run.
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}
