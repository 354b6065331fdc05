/*
 * Filters the table in place inside one batch, so views see a single reset.
 */
#include "table/failedservers.h"

#include "table/monitortable.h"

namespace {
bool failed(const MonitorTable &table, int position)
{
    return table.IsMarkedFailed(position, Column::ReplyErr)
           || table.IsMarkedFailed(position, Column::PingErr);
}
} // namespace

void KeepFailedServers(MonitorTable &table)
{
    const MonitorTable::LoadBatch batch(table);
    // Runs upwards from the last row, since a removal shifts only the rows behind it.
    for (int position = table.RowCount(); position >= 1; --position) {
        if (!failed(table, position))
            table.RemoveRow(position);
    }
}
