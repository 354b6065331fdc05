#include "ui/skin/skinfolder.h"

#include "platform/apppath.h"

#include <QDir>
#include <algorithm>

QString SkinFolder()
{
    return GetAppPath() + QStringLiteral("Skin/");
}

QStringList SkinFileNames()
{
    QStringList names = QDir(SkinFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    // Case-insensitive file systems order a folder by the names' upper-case forms, so "B"
    // comes before "_" there although "b" comes after it.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}

std::optional<QString> SkinFilePath(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(u'/')
        || fileName.contains(u'\\') || fileName.contains(QChar(u'\0')))
        return std::nullopt;
    return SkinFolder() + fileName;
}
