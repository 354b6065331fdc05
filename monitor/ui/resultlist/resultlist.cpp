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
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
const QString tickFailedTitle = QStringLiteral("对不起,更改状态失败");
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
    connect(&model, &MonitorTableModel::TickedByUser, this, &ResultList::LstResult_ItemCheck);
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
    emit Sorted();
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
    ShowMessageBox(this, QMessageBox::Critical, tickFailedTitle, failure);
}

void ResultList::LstResult_DblClick()
{
    if (m_table.RowCount() == 0)
        return;
    emit DetailRequested();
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
    emit MenuRequested(viewport()->mapToGlobal(at));
}

std::optional<int> ResultList::SelectedPosition() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_table.RowCount())
        return std::nullopt;
    return current.row() + 1;
}

void ResultList::Menu_TelnetTest_Click()
{
    const auto position = SelectedPosition();
    if (!position)
        return;
    const auto address = m_table.CellText(*position, Column::IPAddress);
    const auto port = m_table.CellText(*position, Column::Port);
    if (address && port)
        StartTelnetConsole(*m_starter, *address, *port);
}

void ResultList::Menu_PingTest_Click()
{
    const auto position = SelectedPosition();
    if (!position)
        return;
    if (const auto address = m_table.CellText(*position, Column::IPAddress))
        StartPingConsole(*m_starter, *address);
}

void ResultList::mousePressEvent(QMouseEvent *event)
{
    // The right button chooses its row on release, by the rule of LstResult_MouseUp.
    if (event->button() == Qt::RightButton) {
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
        if (SelectedPosition())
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
    event->accept();
}

void ResultList::requestMenuForCurrentRow()
{
    const auto position = SelectedPosition();
    if (!position)
        return;
    const QModelIndex row = model()->index(*position - 1, 0);
    scrollTo(row);
    emit MenuRequested(viewport()->mapToGlobal(visualRect(row).bottomLeft()));
}
