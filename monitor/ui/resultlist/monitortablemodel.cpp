#include "ui/resultlist/monitortablemodel.h"

#include "table/celltexts.h"
#include "table/monitortable.h"

#include <QBrush>
#include <QColor>

MonitorTableModel::MonitorTableModel(MonitorTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
    // Qt needs the begin call before the data changes and the end call after it, so the table's
    // signals have to arrive in such pairs around the change.
    connect(&table, &MonitorTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &MonitorTable::resetDone, this, [this] {
        // Cleared before endResetModel, because views read the model again on its signal and a new
        // row with an old serial would otherwise show the old colour.
        m_bands.clear();
        endResetModel();
    });
    connect(&table, &MonitorTable::aboutToReorder, this, &MonitorTableModel::beginReorder);
    connect(&table, &MonitorTable::reordered, this, &MonitorTableModel::endReorder);
    // The position is the one the new row will take: 5 announces row 4 as both first and last.
    connect(&table, &MonitorTable::aboutToAppendRow, this,
            [this](int position) { beginInsertRows({}, position - 1, position - 1); });
    connect(&table, &MonitorTable::rowAppended, this, [this] { endInsertRows(); });
    connect(&table, &MonitorTable::aboutToRemoveRow, this,
            [this](int position) { beginRemoveRows({}, position - 1, position - 1); });
    connect(&table, &MonitorTable::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&table, &MonitorTable::cellChanged, this, [this](int position, int column) {
        const QModelIndex at = index(position - 1, column - 1);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
    });
    connect(&table, &MonitorTable::tickChanged, this, [this](int position) {
        const QModelIndex at = index(position - 1, 0);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    });
}

int MonitorTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so only the invalid root index has children.
    return parent.isValid() ? 0 : m_table.RowCount();
}

int MonitorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : MonitorColumnCount;
}

namespace {

// The columns whose texts and tooltips the engine writes: shown in the program's language.
// The others hold what the user stored or the server sent, shown as they are.
bool engineWritten(int column)
{
    switch (Column(column)) {
    case Column::Status:
    case Column::ReplyTime:
    case Column::ReplyErr:
    case Column::PingState:
        return true;
    default:
        return false;
    }
}

QString shownText(int column, const QString &stored)
{
    return engineWritten(column) ? ShownCellText(stored) : stored;
}

} // namespace

QVariant MonitorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= MonitorColumnCount)
        return {};
    const MonitorRow *row = m_table.Row(index.row() + 1);
    if (!row)
        return {};
    const MonitorCell &cell = row->cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        const QString text = shownText(index.column(), cell.text);
        if (text.size() <= MaxDisplayedChars)
            return text;
        // Never half a surrogate pair at the cut.
        const bool splitsPair = text[MaxDisplayedChars - 1].isHighSurrogate();
        return text.left(MaxDisplayedChars - (splitsPair ? 1 : 0));
    }
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant()
                                      : QVariant(shownText(index.column(), cell.toolTip));
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row->ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole: {
        const auto band = m_bands.find(row->serial);
        if (band == m_bands.end())
            return {};
        switch (band->second) {
        case RowBand::Red:
            return QBrush(QColor(255, 0, 0));
        case RowBand::Green:
            return QBrush(QColor(0, 255, 0));
        case RowBand::None:
            return {};
        }
        return {};
    }
    case Qt::ForegroundRole: {
        // Black keeps the text readable on both alarm colours whatever the skin's own
        // text colour is (a light one would be lost on green).
        const auto band = m_bands.find(row->serial);
        if (band == m_bands.end() || band->second == RowBand::None)
            return {};
        return QBrush(QColor(0, 0, 0));
    }
    default:
        return {};
    }
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= MonitorColumnCount)
        return {};
    return ColumnCaption(MonitorColumns()[size_t(section)].column);
}

Qt::ItemFlags MonitorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
}

bool MonitorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    const int position = index.row() + 1;
    const bool ticked = value.value<Qt::CheckState>() == Qt::Checked;
    if (!m_table.SetTicked(position, ticked))
        return false;
    emit tickedByUser(position, ticked);
    return true;
}

void MonitorTableModel::setBands(const std::vector<RowBand> &bands)
{
    // The snapshot is taken over in place, and only rows whose colour changed are
    // repainted: an alarm takes a snapshot of every row, and most are as they were.
    std::vector<std::pair<int, int>> changed; // first and last row of each changed stretch
    for (int row = 0; row < rowCount(); ++row) {
        const std::optional<int> serial = m_table.Serial(row + 1);
        if (!serial)
            continue;
        const auto old = m_bands.find(*serial);
        const RowBand was = old == m_bands.end() ? RowBand::None : old->second;
        RowBand now = RowBand::None;
        if (size_t(row) < bands.size()) {
            now = bands[size_t(row)];
            if (old == m_bands.end())
                m_bands.emplace(*serial, now);
            else
                old->second = now;
        } else if (old != m_bands.end()) {
            m_bands.erase(old); // rows beyond the snapshot have no colour
        }
        if (was == now)
            continue;
        if (!changed.empty() && changed.back().second == row - 1)
            changed.back().second = row;
        else
            changed.emplace_back(row, row);
    }
    // Past a few stretches one notice over all of them costs the view less.
    constexpr size_t MaxStretches = 32;
    if (changed.size() > MaxStretches)
        changed = {{changed.front().first, changed.back().second}};
    for (const auto &[first, last] : changed)
        emit dataChanged(index(first, 0), index(last, MonitorColumnCount - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

std::vector<RowBand> MonitorTableModel::bands() const
{
    std::vector<RowBand> bands;
    for (int position = 1; position <= m_table.RowCount(); ++position) {
        const auto band = m_bands.find(*m_table.Serial(position));
        if (band == m_bands.end())
            break; // rows beyond the snapshot have no colour
        bands.push_back(band->second);
    }
    return bands;
}

void MonitorTableModel::beginReorder()
{
    // Sent before the persistent indexes are listed, because a selection model may create more of
    // them in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Remember which row each persistent index (selection, current row) stood on.
    m_movingIndexes = persistentIndexList();
    m_movingSerials.clear();
    for (const QModelIndex &at : std::as_const(m_movingIndexes))
        m_movingSerials.push_back(m_table.Serial(at.row() + 1).value_or(0));
}

void MonitorTableModel::endReorder()
{
    QModelIndexList moved;
    moved.reserve(m_movingIndexes.size());
    for (qsizetype i = 0; i < m_movingIndexes.size(); ++i) {
        const auto position = m_table.PositionOf(m_movingSerials[size_t(i)]);
        // A row remembered by serial 17 and now at position 9 gets row 8 in its old column. A
        // serial that is no longer found gives an invalid index, which drops the selection there.
        moved.push_back(position ? index(*position - 1, m_movingIndexes[i].column())
                                 : QModelIndex());
    }
    // Has to come before layoutChanged, when views start to use their persistent indexes again.
    changePersistentIndexList(m_movingIndexes, moved);
    m_movingIndexes.clear();
    m_movingSerials.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
