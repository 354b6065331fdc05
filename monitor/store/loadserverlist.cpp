/*
 * Fills the monitor table from one query, driven by small constant tables that say which columns
 * are copied from the record and which start at a fixed text. The statement is opened first, then
 * the old connections and rows go, then each record becomes a row with its cells, tick and
 * connection. Connections are keyed by row position, so releasing and creating them has to keep
 * step with the rows.
 */
#include "store/loadserverlist.h"

#include "store/moduledb.h"
#include "table/celltexts.h"
#include "table/connectionslots.h"
#include "table/monitortable.h"
#include "table/spacetrim.h"

#include <QStringView>

namespace {

// A stored column shown as cell text, and as its tooltip too where the row shows one.
struct StoredCell
{
    Column column;
    bool withToolTip;
};

constexpr StoredCell NameCells[] = {
    {Column::DisplayName, true},
    {Column::IPAddress, true},
    {Column::Port, true},
};

constexpr StoredCell TextCells[] = {
    {Column::PostData, true},
    {Column::ReplyData, true},
    {Column::AddTime, false},
};

// Cells that every freshly loaded row starts with.
struct InitialCell
{
    Column column;
    const char *text; // UTF-8
};

constexpr InitialCell InitialCells[] = {
    {Column::Status, CellText::Loaded},
    {Column::ReplyTime, "0"},
    {Column::ReplyErr, "0"},
    {Column::PingTime, "0"},
    {Column::PingErr, "0"},
};

void writeStored(MonitorTable &table, int position, const RecordSet &rs, const StoredCell &cell)
{
    const auto value = rs.fieldText(ColumnKey(cell.column));
    if (!value)
        return; // a null column leaves the cell and its tooltip empty
    const QString text = TrimSpaces(*value);
    table.SetCellText(position, cell.column, text);
    if (cell.withToolTip)
        table.SetCellToolTip(position, cell.column, text);
}

// Null or non-numeric text counts as not in use, and so does 0; another number such as 1 or -1
// ticks the row.
bool inUse(const RecordSet &rs)
{
    const auto value = rs.Field(u"InUse");
    if (!value)
        return false;
    bool ok = false;
    const double number = value->toDouble(&ok);
    return ok && number != 0;
}

} // namespace

void LoadServerList(MonitorTable &table, ConnectionSlots &connections, const SqlCommand &sSqlCmd)
{
    RecordSet &rs = ModuleDB::Rs;
    // The record set is shared and a load leaves it open, so an earlier result is closed before
    // the next statement.
    if (rs.State() == DbState::Open)
        rs.Close();
    const bool opened = rs.Open(sSqlCmd, ModuleDB::Conn) && rs.State() == DbState::Open;

    const MonitorTable::LoadBatch batch(table);
    const int oldRowCount = table.RowCount();
    // Positions run from 1 to the old row count, which must be read before the rows are cleared.
    for (int i = 1; i <= oldRowCount; ++i)
        connections.ReleaseConnection(i);
    table.iRound = 1;
    table.ClearRows();
    // Checked only after the clearing, so a failed statement leaves no stale rows.
    if (!opened)
        return;

    for (; !rs.Eof(); rs.MoveNext()) {
        // A record with a null ID still gets a row, with empty ID text.
        const int position =
            table.AppendRow(rs.fieldText(ColumnKey(Column::ID)).value_or(QString()), false);
        for (const StoredCell &cell : NameCells)
            writeStored(table, position, rs, cell);
        for (const InitialCell &cell : InitialCells)
            table.SetCellText(position, cell.column, StoredCellText(cell.text));
        for (const StoredCell &cell : TextCells)
            writeStored(table, position, rs, cell);
        table.SetTicked(position, inUse(rs));
        connections.CreateConnection(position);
    }
}
