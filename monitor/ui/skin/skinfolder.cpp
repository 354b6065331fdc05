#include "ui/skin/skinfolder.h"

#include "config/settings.h"
#include "platform/apppath.h"
#include "ui/skin/moduleskin.h"
#include "ui/skin/skinformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Enough for any first line a skin would give its name on.
constexpr qint64 firstLineBytes = 512;

} // namespace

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

QString SkinReadableName(const QString &fileName)
{
    const std::optional<QString> path = SkinFilePath(fileName);
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(firstLineBytes);
    const std::optional<QString> sheet = SkinStyleSheet(head.left(head.indexOf('\n')));
    if (!sheet)
        return {};
    QString line = sheet->section(u'\n', 0, 0);
    line.remove(0, line.indexOf(QStringLiteral("skin")) + 4);
    if (!line.startsWith(u':'))
        return {};
    line.remove(0, 1);
    qsizetype end = line.size();
    for (const QString &marker : {QStringLiteral(","), QStringLiteral("."), QStringLiteral("*/")}) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            end = std::min(end, at);
    }
    return line.left(end).trimmed();
}

QString SkinFileInUse()
{
    const QFileInfo attached(AttachedSkinPath());
    if (!attached.filePath().isEmpty() && QDir(attached.absolutePath()) == QDir(SkinFolder()))
        return attached.fileName();
    return ReadSkinName();
}
