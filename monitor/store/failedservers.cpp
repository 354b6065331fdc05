/*
 * Leaves in a monitor table only the rows with a ReplyErr or PingErr tag of 1.
 */
#include "store/failedservers.h"

#include "table/monitortable.h"

namespace {
bool failed(const MonitorTable &table, int position)
{
    return table.CellTag(position, u"ReplyErr") == QStringLiteral("1")
           || table.CellTag(position, u"PingErr") == QStringLiteral("1");
}
} // namespace

void KeepFailedServers(MonitorTable &table)
{
    const MonitorTable::LoadBatch batch(table);
    // Goes from the last row up, so that a removal cannot shift positions still to visit.
    for (int position = table.RowCount(); position >= 1; --position) {
        if (!failed(table, position))
            table.RemoveRow(position);
    }
}
