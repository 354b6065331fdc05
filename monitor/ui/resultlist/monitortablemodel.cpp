#include "ui/resultlist/monitortablemodel.h"

#include "table/monitortable.h"

#include <QBrush>
#include <QColor>

MonitorTableModel::MonitorTableModel(MonitorTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
    connect(&table, &MonitorTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &MonitorTable::resetDone, this, [this] {
        m_bands.clear();
        endResetModel();
    });
    connect(&table, &MonitorTable::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
    connect(&table, &MonitorTable::reordered, this, [this] { emit layoutChanged(); });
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
    return parent.isValid() ? 0 : m_table.RowCount();
}

int MonitorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : MonitorColumnCount;
}

QVariant MonitorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= MonitorColumnCount)
        return {};
    const MonitorRow *row = m_table.Row(index.row() + 1);
    if (!row)
        return {};
    const MonitorCell &cell = row->cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row->ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole: {
        const size_t at = size_t(index.row());
        if (at >= m_bands.size())
            return {};
        switch (m_bands[at]) {
        case RowBand::Red:
            return QBrush(QColor(255, 0, 0));
        case RowBand::Green:
            return QBrush(QColor(0, 255, 0));
        case RowBand::None:
            return {};
        }
        return {};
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
    return MonitorColumns()[size_t(section)].caption.toString();
}

Qt::ItemFlags MonitorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void MonitorTableModel::SetBands(std::vector<RowBand> bands)
{
    m_bands = std::move(bands);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, MonitorColumnCount - 1),
                         {Qt::BackgroundRole});
}
