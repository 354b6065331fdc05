#include "engine/colorbands.h"

#include "table/monitortable.h"

std::vector<RowBand> ComputeColorBands(const MonitorTable &table)
{
    std::vector<RowBand> bands(size_t(table.RowCount()), RowBand::None);
    for (int i = 1; i <= table.RowCount(); ++i) {
        if (table.CellTag(i, Column::ReplyErr) == QStringLiteral("1"))
            bands[i - 1] = RowBand::Red;
        if (table.CellTag(i, Column::PingErr) == QStringLiteral("1"))
            bands[i - 1] = RowBand::Green;
    }
    return bands;
}
