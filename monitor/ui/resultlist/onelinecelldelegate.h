#pragma once

#include <QStyledItemDelegate>

// Draws every cell on one line: each line break of the text (CR LF, LF or CR) shows as
// one visible mark, so request texts keep the row at one height. The tooltip still
// holds the full text; a cell without a tooltip of its own whose text does not fit shows
// the whole text as its tooltip.
class OneLineCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneLineCellDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text as drawn.
    static QString oneLine(const QString &text);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The tooltip of a cell that has none of its own: its whole text when the cell cuts it
    // short, else empty.
    QString elidedTextToolTip(const QStyleOptionViewItem &option, const QModelIndex &index,
                              const QWidget *view) const;
};
