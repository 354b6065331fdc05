#include "engine/colorbands.h"
#include "table/monitortable.h"
#include "ui/resultlist/monitortablemodel.h"

#include <QBrush>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The rows each dataChanged notice of a colour snapshot covers, as first-last pairs.
std::vector<std::pair<int, int>> repaintedRows(const QSignalSpy &spy)
{
    std::vector<std::pair<int, int>> rows;
    for (const QList<QVariant> &notice : spy) {
        const auto from = notice[0].value<QModelIndex>();
        const auto to = notice[1].value<QModelIndex>();
        // The text colour goes with the row colour (black on the alarm colours).
        EXPECT_EQ(notice[2].value<QList<int>>(),
                  (QList<int>{Qt::BackgroundRole, Qt::ForegroundRole}));
        EXPECT_EQ(from.column(), 0);
        EXPECT_EQ(to.column(), MonitorColumnCount - 1);
        rows.emplace_back(from.row(), to.row());
    }
    return rows;
}

TEST(MonitorTableModelBands, ASnapshotRepaintsOnlyTheRowsWhoseColourChanged)
{
    MonitorTable table;
    for (int i = 0; i < 6; ++i)
        table.AppendRow(QString::number(i + 1), true);
    MonitorTableModel model(table);
    using B = RowBand;

    QSignalSpy first(&model, &QAbstractItemModel::dataChanged);
    model.setBands({B::None, B::Red, B::Red, B::None, B::Green, B::None});
    EXPECT_EQ(repaintedRows(first), (std::vector<std::pair<int, int>>{{1, 2}, {4, 4}}));

    QSignalSpy same(&model, &QAbstractItemModel::dataChanged);
    model.setBands({B::None, B::Red, B::Red, B::None, B::Green, B::None});
    EXPECT_TRUE(same.isEmpty()) << "an unchanged snapshot repaints nothing";

    // A shorter snapshot: the rows past it lose their colour.
    QSignalSpy shorter(&model, &QAbstractItemModel::dataChanged);
    model.setBands({B::None, B::Green, B::Red});
    EXPECT_EQ(repaintedRows(shorter), (std::vector<std::pair<int, int>>{{1, 1}, {4, 4}}));
    EXPECT_EQ(model.data(model.index(1, 3), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0, 255, 0));
    EXPECT_FALSE(model.data(model.index(4, 0), Qt::BackgroundRole).isValid());
}

} // namespace
