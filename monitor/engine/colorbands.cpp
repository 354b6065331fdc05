/*
 * Turns the table's failure marks into one band per row, testing the ping mark first so that it
 * wins when both are set.
 */
#include "engine/colorbands.h"

#include "table/monitortable.h"

std::vector<RowBand> ComputeColorBands(const MonitorTable &table)
{
    std::vector<RowBand> bands(size_t(table.RowCount()), RowBand::None);
    // Table rows count from 1 and the vector from 0, hence i - 1.
    for (int i = 1; i <= table.RowCount(); ++i) {
        if (table.IsMarkedFailed(i, Column::PingErr))
            bands[size_t(i - 1)] = RowBand::Green;
        else if (table.IsMarkedFailed(i, Column::ReplyErr))
            bands[size_t(i - 1)] = RowBand::Red;
    }
    return bands;
}
