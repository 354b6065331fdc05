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

void OneLineCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = OneLine(option->text);
}
