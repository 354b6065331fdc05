#include "ui/resultlist/onelinecelldelegate.h"

namespace {
constexpr QChar lineBreakMark = QChar(0x21B5); // ↵
} // namespace

QString OneLineCellDelegate::OneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            line += lineBreakMark;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CR LF is one break
        } else if (c == u'\n') {
            line += lineBreakMark;
        } else {
            line += c;
        }
    }
    return line;
}

QString OneLineCellDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Taken before the base class turns line feeds into line separators.
    if (value.typeId() == QMetaType::QString)
        return OneLine(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}
