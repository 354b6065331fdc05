#pragma once

#include <QStyledItemDelegate>

// Draws every cell on one line: each line break of the text (CR LF, LF or CR) shows as
// one visible mark, so request texts keep the row at one height. The tooltip still
// holds the full text.
class OneLineCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneLineCellDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text as drawn.
    static QString OneLine(const QString &text);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
