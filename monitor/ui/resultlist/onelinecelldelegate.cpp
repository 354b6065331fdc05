#include "ui/resultlist/onelinecelldelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace {
constexpr QChar lineBreakMark = QChar(0x21B5); // ↵
} // namespace

QString OneLineCellDelegate::oneLine(const QString &text)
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
        return oneLine(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}

QString OneLineCellDelegate::elidedTextToolTip(const QStyleOptionViewItem &option,
                                               const QModelIndex &index, const QWidget *view) const
{
    if (!index.data(Qt::ToolTipRole).isNull())
        return {};
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = displayText(index.data(Qt::DisplayRole), cell.locale);
    if (text.isEmpty())
        return {};
    const QStyle *style = view ? view->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    // The style keeps a small margin on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    if (cell.fontMetrics.horizontalAdvance(text) <= room.width() - 2 * margin)
        return {};
    // Rich text, so that a long text wraps instead of running off the screen.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped()
           + QStringLiteral("</p>");
}

bool OneLineCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.data(Qt::ToolTipRole).isNull())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = elidedTextToolTip(option, index, view);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}
