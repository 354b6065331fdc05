/*
 * Keeps the rows in a vector and turns 1-based positions into indexes, refusing a position out of
 * range before any access. Changes to displayed data are announced by signals that stay silent
 * while a LoadBatch is open; rowDiscarded goes out regardless, so that whatever is bound to a
 * serial can be let go. Removing and sorting shift positions, so code that must find a row again
 * later holds its serial and asks PositionOf, whose map is rebuilt only when needed.
 */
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
    // The rows are moved out first, so a slot on rowDiscarded already sees an empty table, in
    // which the old serials no longer resolve.
    std::vector<MonitorRow> gone;
    gone.swap(m_rows);
    m_indexOfSerial.clear();
    m_indexStale = false;
    for (const MonitorRow &row : gone)
        emit rowDiscarded(row.serial);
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
    row.serial = ++m_lastSerial;
    // A current map is extended with the size before the push, so the first row gets index 0. A
    // stale map is left alone, because PositionOf rebuilds it whole.
    if (!m_indexStale)
        m_indexOfSerial[row.serial] = int(m_rows.size());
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
    // Read before the erase destroys the row. The signal follows the erase, when the serial can no
    // longer be found.
    const int serial = m_rows[size_t(position - 1)].serial;
    m_rows.erase(m_rows.begin() + (position - 1));
    m_indexStale = true;
    emit rowDiscarded(serial);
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
    // Shares the checks of the other overload; the result is const again, so the cast opens no way
    // to write.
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
    // Compares as text, not by value: ascending, "10" comes before "9". Equal texts yield false in
    // both directions, which the sort requires of its comparison and which keeps such rows in
    // their previous order, descending too.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [index, descending](const MonitorRow &a, const MonitorRow &b) {
                         const int order = QString::compare(
                             a.cells[index].text, b.cells[index].text, Qt::CaseInsensitive);
                         return descending ? order > 0 : order < 0;
                     });
    m_indexStale = true;
    if (notifying())
        emit reordered();
    return true;
}

bool MonitorTable::CountFailure(int position, Column column)
{
    MonitorCell *c = cell(position, column);
    if (!c)
        return false;
    // An empty or non-numeric text counts as 0 and becomes "1"; "2" becomes "3".
    c->text = ShortestDecimal(NumericValue(c->text) + 1);
    notifyCell(position, column);
    return true;
}

namespace {
// The tags of a failure count, never displayed.
const QString failedTag = QStringLiteral("1");
const QString clearedTag = QStringLiteral("0");
} // namespace

bool MonitorTable::MarkFailed(int position, Column column)
{
    // The new count is announced before the tag is set, and the tag sends no signal of its own, so
    // a display of the mark has to be refreshed separately. A bad position stops at the first
    // call.
    return CountFailure(position, column) && SetCellTag(position, column, failedTag);
}

bool MonitorTable::ClearFailed(int position, Column column)
{
    return SetCellText(position, column, QStringLiteral("0"))
           && SetCellTag(position, column, clearedTag);
}

bool MonitorTable::IsMarkedFailed(int position, Column column) const
{
    // A position out of range gives nullopt, which equals no text, so the answer is false; an
    // untouched cell with its empty tag also gives false.
    return CellTag(position, column) == failedTag;
}

// The pointer leads into the vector: after an append, a removal or a sort it may dangle or show
// another row, so fetch it anew instead of keeping it. The same holds for Stats.
const MonitorRow *MonitorTable::Row(int position) const
{
    return inRange(position) ? &m_rows[position - 1] : nullptr;
}

PingStatistics *MonitorTable::Stats(int position)
{
    return inRange(position) ? &m_rows[size_t(position - 1)].stats : nullptr;
}

std::optional<int> MonitorTable::Serial(int position) const
{
    if (!inRange(position))
        return std::nullopt;
    return m_rows[size_t(position - 1)].serial;
}

std::optional<int> MonitorTable::PositionOf(int serial) const
{
    // One pass repairs the map however many rows moved or went since the last lookup, so a bulk
    // removal does not pay for it row by row.
    if (m_indexStale) {
        m_indexOfSerial.clear();
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_indexOfSerial[m_rows[i].serial] = int(i);
        m_indexStale = false;
    }
    const auto found = m_indexOfSerial.find(serial);
    if (found == m_indexOfSerial.end())
        return std::nullopt;
    return found->second + 1;
}

std::vector<int> MonitorTable::Serials() const
{
    std::vector<int> serials;
    serials.reserve(m_rows.size());
    for (const MonitorRow &row : m_rows)
        serials.push_back(row.serial);
    return serials;
}

MonitorTable::LoadBatch::LoadBatch(MonitorTable &table)
    : m_table(table)
{
    if (m_table.m_batchDepth++ == 0)
        emit m_table.aboutToReset();
}

MonitorTable::LoadBatch::~LoadBatch()
{
    // Only the outermost batch announces: two nested ones take the depth from 0 to 2 and back,
    // with one aboutToReset and one resetDone. The depth is 0 again before resetDone goes out, so
    // changes made by its slots are signalled normally.
    if (--m_table.m_batchDepth == 0)
        emit m_table.resetDone();
}
