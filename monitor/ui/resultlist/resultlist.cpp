#include "ui/resultlist/resultlist.h"

#include "platform/consoletools.h"
#include "platform/programstarter.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "table/monitortable.h"
#include "ui/dialogs/messagebox.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/onelinecelldelegate.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace {
QString tickFailedTitle()
{
    return QCoreApplication::translate("ResultList", "对不起,更改状态失败");
}

} // namespace

ResultList::ResultList(MonitorTable &table, MonitorTableModel &model, QWidget *parent)
    : QTreeView(parent)
    , m_table(table)
    , m_starter(&DefaultProgramStarter())
{
    setObjectName(QStringLiteral("LstResult"));
    setModel(&model);
    setItemDelegate(new OneLineCellDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true); // keeps 10,000 rows cheap to lay out
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false); // the list sorts the table itself, by display text
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { LstResult_ColumnClick(logical + 1); });
    connect(&model, &MonitorTableModel::tickedByUser, this, &ResultList::LstResult_ItemCheck);
    // A reload brings the rows back in the store's order: no column is sorted any more.
    connect(&model, &QAbstractItemModel::modelReset, this, &ResultList::forgetSort);
}

void ResultList::forgetSort()
{
    m_sortColumn = 0;
    m_sortDescending = false;
    header()->setSortIndicatorShown(false);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ResultList::showDefaultWidth(int logical, int designPixels)
{
    if (logical < 0 || logical >= header()->count())
        return;
    if (m_designWidths.size() <= size_t(logical)) {
        m_designWidths.resize(size_t(logical) + 1, 0);
        m_defaultWidths.resize(size_t(logical) + 1, 0);
    }
    m_designWidths[size_t(logical)] = designPixels;
    // Recorded before the resize, so a listener of sectionResized already sees the
    // column at its default.
    m_defaultWidths[size_t(logical)] = std::max(designPixels, captionWidth(logical));
    header()->resizeSection(logical, m_defaultWidths[size_t(logical)]);
}

bool ResultList::showsDefaultWidth(int logical) const
{
    return logical >= 0 && size_t(logical) < m_designWidths.size()
           && m_designWidths[size_t(logical)] > 0
           && header()->sectionSize(logical) == m_defaultWidths[size_t(logical)];
}

int ResultList::captionWidth(int logical) const
{
    const QHeaderView *h = header();
    if (!h->model())
        return 0;
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.state |= QStyle::State_Horizontal | QStyle::State_Raised;
    opt.orientation = Qt::Horizontal;
    opt.section = logical;
    opt.text = h->model()->headerData(logical, Qt::Horizontal).toString();
    opt.textAlignment = h->defaultAlignment();
    opt.iconAlignment = Qt::AlignVCenter;
    // Room for the arrow that a click on the column shows.
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    // What a section keeps beside its caption (margins, padding, the arrow) does not
    // depend on its width: measured on a wide one, it is added to the caption's width.
    constexpr int probeWidth = 1000;
    opt.rect = QRect(0, 0, probeWidth, std::max(h->height(), h->sizeHint().height()));
    const int label = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h).width();
    return h->fontMetrics().horizontalAdvance(opt.text) + probeWidth - label;
}

void ResultList::fitDefaultWidths()
{
    for (size_t i = 0; i < m_designWidths.size(); ++i) {
        if (showsDefaultWidth(int(i)))
            showDefaultWidth(int(i), m_designWidths[i]);
    }
}

bool ResultList::event(QEvent *event)
{
    // The base class handles the event first, so captions are measured after its own response to
    // the new style or font.
    const bool result = QTreeView::event(event);
    // A skin or font that came after the widths were given changes what a caption needs.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        fitDefaultWidths();
        break;
    default:
        break;
    }
    return result;
}

void ResultList::LstResult_ColumnClick(int columnPosition)
{
    if (columnPosition == m_sortColumn) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortDescending = false;
        m_sortColumn = columnPosition;
    }
    m_table.SortBy(m_sortColumn, m_sortDescending);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortColumn - 1,
                               m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit sorted();
}

void ResultList::LstResult_ItemCheck(int position, bool ticked)
{
    const auto id = m_table.CellText(position, Column::ID);
    if (!id)
        return;
    const QString failure = ModuleDB::ExecuteSQL(ticked ? EnableServer(*id) : DisableServer(*id));
    if (failure.isEmpty())
        return;
    // The box keeps the state the user gave it.
    ShowMessageBox(this, QMessageBox::Critical, tickFailedTitle(), failure);
}

void ResultList::LstResult_DblClick()
{
    if (m_table.RowCount() == 0)
        return;
    emit detailRequested();
}

void ResultList::LstResult_MouseUp(Qt::MouseButton button, const QPoint &at)
{
    if (button != Qt::RightButton)
        return;
    const QModelIndex row = indexAt(at);
    if (!row.isValid())
        return; // below the last row: no menu
    if (!selectionModel()->isRowSelected(row.row(), row.parent())) {
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect
                                                   | QItemSelectionModel::Rows);
    }
    emit menuRequested(viewport()->mapToGlobal(at));
}

std::optional<int> ResultList::selectedPosition() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_table.RowCount())
        return std::nullopt;
    return current.row() + 1;
}

void ResultList::Menu_TelnetTest_Click()
{
    const auto position = selectedPosition();
    if (!position)
        return;
    const auto address = m_table.CellText(*position, Column::IPAddress);
    const auto port = m_table.CellText(*position, Column::Port);
    if (!address || !port)
        return;
    if (const QString reason = StartTelnetConsole(*m_starter, *address, *port); !reason.isEmpty())
        emit consoleFailed(reason);
}

void ResultList::Menu_PingTest_Click()
{
    const auto position = selectedPosition();
    if (!position)
        return;
    const auto address = m_table.CellText(*position, Column::IPAddress);
    if (!address)
        return;
    if (const QString reason = StartPingConsole(*m_starter, *address); !reason.isEmpty())
        emit consoleFailed(reason);
}

void ResultList::mousePressEvent(QMouseEvent *event)
{
    // The right button chooses its row on release, by the rule of LstResult_MouseUp.
    if (event->button() == Qt::RightButton) {
        // Accepted without the base class, which would otherwise change the selection on the
        // press.
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ResultList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        LstResult_MouseUp(event->button(), event->position().toPoint());
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void ResultList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        LstResult_DblClick();
}

void ResultList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter counts as Enter.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (selectedPosition())
            LstResult_DblClick();
        event->accept();
        return;
    }
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        requestMenuForCurrentRow();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ResultList::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's menu comes with the button's release; the keyboard's here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        requestMenuForCurrentRow();
    // Accepted for either reason, so the event does not travel on to the parent widget.
    event->accept();
}

void ResultList::requestMenuForCurrentRow()
{
    const auto position = selectedPosition();
    if (!position)
        return;
    const QModelIndex row = model()->index(*position - 1, 0);
    scrollTo(row);
    emit menuRequested(viewport()->mapToGlobal(visualRect(row).bottomLeft()));
}
