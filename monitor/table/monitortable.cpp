#include "table/monitortable.h"

#include "table/numerictext.h"
#include "table/programmercheck.h"

#include <algorithm>

MonitorTable::MonitorTable(QObject *parent)
    : QObject(parent)
{}

void MonitorTable::ClearRows()
{
    if (notifying())
        emit aboutToReset();
    m_rows.clear();
    if (notifying())
        emit resetDone();
}

int MonitorTable::AppendRow(const QString &id, bool ticked)
{
    const int position = RowCount() + 1;
    if (notifying())
        emit aboutToAppendRow(position);
    MonitorRow row;
    row.cells[0].text = id;
    row.ticked = ticked;
    m_rows.push_back(std::move(row));
    if (notifying())
        emit rowAppended(position);
    return position;
}

bool MonitorTable::RemoveRow(int position)
{
    if (!inRange(position))
        return false;
    if (notifying())
        emit aboutToRemoveRow(position);
    m_rows.erase(m_rows.begin() + (position - 1));
    if (notifying())
        emit rowRemoved(position);
    return true;
}

MonitorCell *MonitorTable::cell(int position, Column column)
{
    if (!QORVIN_EXPECT(int(column) >= 0 && int(column) < MonitorColumnCount))
        return nullptr;
    if (!inRange(position))
        return nullptr;
    return &m_rows[size_t(position - 1)].cells[size_t(column)];
}

const MonitorCell *MonitorTable::cell(int position, Column column) const
{
    return const_cast<MonitorTable *>(this)->cell(position, column);
}

void MonitorTable::notifyCell(int position, Column column)
{
    if (notifying())
        emit cellChanged(position, ColumnPosition(column));
}

std::optional<QString> MonitorTable::CellText(int position, Column column) const
{
    const MonitorCell *c = cell(position, column);
    return c ? std::optional<QString>(c->text) : std::nullopt;
}

bool MonitorTable::SetCellText(int position, Column column, const QString &text)
{
    MonitorCell *c = cell(position, column);
    if (!c)
        return false;
    c->text = text;
    notifyCell(position, column);
    return true;
}

std::optional<QString> MonitorTable::CellToolTip(int position, Column column) const
{
    const MonitorCell *c = cell(position, column);
    return c ? std::optional<QString>(c->toolTip) : std::nullopt;
}

bool MonitorTable::SetCellToolTip(int position, Column column, const QString &text)
{
    MonitorCell *c = cell(position, column);
    if (!c)
        return false;
    c->toolTip = text;
    notifyCell(position, column);
    return true;
}

std::optional<QString> MonitorTable::CellTag(int position, Column column) const
{
    const MonitorCell *c = cell(position, column);
    return c ? std::optional<QString>(c->tag) : std::nullopt;
}

bool MonitorTable::SetCellTag(int position, Column column, const QString &text)
{
    MonitorCell *c = cell(position, column);
    if (!c)
        return false;
    c->tag = text; // tags are not displayed
    return true;
}

std::optional<bool> MonitorTable::IsTicked(int position) const
{
    if (!inRange(position))
        return std::nullopt;
    return m_rows[position - 1].ticked;
}

bool MonitorTable::SetTicked(int position, bool value)
{
    if (!inRange(position))
        return false;
    m_rows[position - 1].ticked = value;
    if (notifying())
        emit tickChanged(position);
    return true;
}

bool MonitorTable::SortBy(int columnPosition, bool descending)
{
    if (!QORVIN_EXPECT(columnPosition >= 1 && columnPosition <= MonitorColumnCount))
        return false;
    const int index = columnPosition - 1;
    if (notifying())
        emit aboutToReorder();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [index, descending](const MonitorRow &a, const MonitorRow &b) {
                         const int order = QString::compare(
                             a.cells[index].text, b.cells[index].text, Qt::CaseInsensitive);
                         return descending ? order > 0 : order < 0;
                     });
    if (notifying())
        emit reordered();
    return true;
}

bool MonitorTable::CountFailure(int position, Column column)
{
    MonitorCell *c = cell(position, column);
    if (!c)
        return false;
    c->text = ShortestDecimal(NumericValue(c->text) + 1);
    notifyCell(position, column);
    return true;
}

const MonitorRow *MonitorTable::Row(int position) const
{
    return inRange(position) ? &m_rows[position - 1] : nullptr;
}

MonitorTable::LoadBatch::LoadBatch(MonitorTable &table)
    : m_table(table)
{
    if (m_table.m_batchDepth++ == 0)
        emit m_table.aboutToReset();
}

MonitorTable::LoadBatch::~LoadBatch()
{
    if (--m_table.m_batchDepth == 0)
        emit m_table.resetDone();
}
