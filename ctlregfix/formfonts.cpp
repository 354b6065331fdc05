/*
 * Picks a family by walking a list of preferred names, best first, against the installed ones, and
 * builds a font from the result.
 */
#include "formfonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
QString CjkSerifFamily()
{
    const QStringList installed = QFontDatabase::families();
    const QStringList preferred = {
        QStringLiteral("宋体"),
        QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Source Han Serif SC"),
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("AR PL SungtiL GB"),
    };
    for (const QString &family : preferred) {
        // The order of the preferred list decides, not that of the installed one.
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? QString() : chinese.first();
}
} // namespace

QFont CjkSerifFont(qreal pointSize)
{
    QFont font;
    const QString family = CjkSerifFamily();
    // With no Chinese font installed the family stays unset, and the serif hint alone guides Qt's
    // choice.
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    return font;
}
