#include "engine/colorbands.h"

#include "table/monitortable.h"

namespace {

bool failed(const MonitorRow &row, Column column)
{
    return row.cells[size_t(ColumnPosition(column) - 1)].tag == u'1';
}

} // namespace

std::vector<RowBand> ComputeColorBands(const MonitorTable &table)
{
    std::vector<RowBand> bands(size_t(table.RowCount()), RowBand::None);
    for (int i = 1; i <= table.RowCount(); ++i) {
        const MonitorRow *row = table.Row(i);
        if (failed(*row, Column::PingErr))
            bands[size_t(i - 1)] = RowBand::Green;
        else if (failed(*row, Column::ReplyErr))
            bands[size_t(i - 1)] = RowBand::Red;
    }
    return bands;
}
