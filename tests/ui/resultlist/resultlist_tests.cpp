/*
 * Drives a shown ResultList with real mouse and key events and checks sorting, selection, menu
 * requests and detail requests. Events enter through the header, the viewport or the list. Their
 * effects are read back from the MonitorTable, the model's bands, the selection model and signal
 * spies. Table positions and sort columns count from 1, while model rows and header sections count
 * from 0, so the helpers convert between them. The parameterised suites reuse the same four-server
 * fixture for click sequences and for table resets.
 */
#include "table/failedservers.h"
#include "table/monitortable.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A shown result list over four servers: IDs 1..4, ports 8080, 10000, 443, 80.
class ResultListTest : public ::testing::Test
{
protected:
    // Fills the table before showing the list, then waits for the window, since clicks need real
    // geometry. The wait uses EXPECT because GoogleTest's ASSERT macros return from the function
    // and so cannot be used in a constructor.
    ResultListTest()
    {
        const char *ports[] = {"8080", "10000", "443", "80"};
        const char *statuses[] = {"b", "d", "a", "c"};
        for (int i = 0; i < 4; ++i) {
            const int p = table.AppendRow(QString::number(i + 1), true);
            table.SetCellText(p, Column::DisplayName, QStringLiteral("server%1").arg(i + 1));
            table.SetCellText(p, Column::Port, QString::fromLatin1(ports[i]));
            table.SetCellText(p, Column::Status, QString::fromLatin1(statuses[i]));
        }
        list.resize(1200, 400);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Reads the table and not the view, so an expected order proves that the stored rows
    // themselves moved. A cell without a value becomes an empty string, which keeps one entry per
    // row.
    QStringList column(Column key) const
    {
        QStringList out;
        for (int p = 1; p <= table.RowCount(); ++p)
            out << table.CellText(p, key).value_or(QString());
        return out;
    }

    // Clicks five pixels inside the section's left edge. The position is relative to the header's
    // viewport, so the section must lie in the visible part of the list.
    void clickHeader(Column key)
    {
        QHeaderView *header = list.header();
        const int section = ColumnPosition(key) - 1;
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }

    // Centre of the row's second cell in viewport coordinates, the form that QTest's clicks on the
    // viewport expect.
    QPoint rowPoint(int position) const
    {
        return list.visualRect(model.index(position - 1, 1)).center();
    }

    // Sorted, because selectedRows() promises no order and the tests compare whole lists.
    QList<int> selectedPositions() const
    {
        QList<int> out;
        for (const QModelIndex &row : list.selectionModel()->selectedRows())
            out << row.row() + 1;
        std::sort(out.begin(), out.end());
        return out;
    }

    // Replaces the selection with the given rows and makes the last one current. The list must not
    // be empty, as last() needs an element. NoUpdate moves the current row without touching the
    // selection just made; select({1, 3}) leaves both rows selected and row 3 current.
    void select(QList<int> positions)
    {
        list.selectionModel()->clearSelection();
        for (int p : positions)
            list.selectionModel()->select(model.index(p - 1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list.selectionModel()->setCurrentIndex(model.index(positions.last() - 1, 0),
                                               QItemSelectionModel::NoUpdate);
    }

    // The model is built from the table and the list from both, so they must stay declared in this
    // order: members are constructed from top to bottom and destroyed in reverse.
    MonitorTable table;
    MonitorTableModel model{table};
    ResultList list{table, model};
};

// --- Sorting ---

struct SortCase
{
    const char *name;
    std::vector<Column> clicks;
    Column shown;
    QStringList order;
    bool descending;
};

// GoogleTest calls this to describe a parameter in its output; without it the struct would appear
// as raw bytes.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

// Ports compare as text, character by character: "10000" < "443" < "80" < "8080". A numeric sort
// would put 80 first. The Status case shows that a new column starts ascending even when the
// previous one was left descending.
const SortCase SortCases[] = {
    {"PortOnce", {Column::Port}, Column::Port, {"10000", "443", "80", "8080"}, false},
    {"PortTwice", {Column::Port, Column::Port}, Column::Port, {"8080", "80", "443", "10000"}, true},
    {"PortThrice",
     {Column::Port, Column::Port, Column::Port},
     Column::Port,
     {"10000", "443", "80", "8080"},
     false},
    {"StatusAfterPortDescending",
     {Column::Port, Column::Port, Column::Status},
     Column::Status,
     {"a", "b", "c", "d"},
     false},
    {"FirstColumnFirstClickAscending", {Column::ID}, Column::ID, {"1", "2", "3", "4"}, false},
    {"FirstColumnSecondClick", {Column::ID, Column::ID}, Column::ID, {"4", "3", "2", "1"}, true},
};

// Uses WithParamInterface because ResultListTest already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class ResultListSortTest : public ResultListTest, public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(ResultListSortTest, HeaderClicksSortByTextNewColumnAscendingSameColumnReversed)
{
    QSignalSpy sorted(&list, &ResultList::sorted);
    for (Column key : GetParam().clicks)
        clickHeader(key);
    EXPECT_EQ(column(GetParam().shown), GetParam().order);
    EXPECT_EQ(list.sortColumn(), ColumnPosition(GetParam().clicks.back()));
    EXPECT_EQ(list.sortDescending(), GetParam().descending);
    EXPECT_EQ(list.header()->sortIndicatorSection(), ColumnPosition(GetParam().clicks.back()) - 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(),
              GetParam().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    EXPECT_EQ(sorted.count(), qsizetype(GetParam().clicks.size())) << "repainted after each";
}

INSTANTIATE_TEST_SUITE_P(Clicks, ResultListSortTest, ::testing::ValuesIn(SortCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reload or a filter resets the table: the rows stand in the store's order again, so
// the header shows no sort and the next click on the last sorted column sorts ascending.
struct ResetCase
{
    const char *name;
    // Works on the table alone, so the list has to learn of the reset through the model.
    std::function<void(MonitorTable &)> reset;
};

class ResultListResetTest : public ResultListTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ResultListResetTest, ForgetsTheSortAndItsIndicator)
{
    // Two clicks leave Port descending, so there is both a column and a direction to forget.
    clickHeader(Column::Port);
    clickHeader(Column::Port);
    ASSERT_TRUE(list.sortDescending());
    GetParam().reset(table);
    EXPECT_FALSE(list.header()->isSortIndicatorShown());
    // No sort is -1 for the header's section but 0 for sortColumn(), which counts from 1.
    EXPECT_EQ(list.header()->sortIndicatorSection(), -1);
    EXPECT_EQ(list.sortColumn(), 0);
    clickHeader(Column::Port);
    EXPECT_FALSE(list.sortDescending());
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The expected order is cut down to the ports still in the table, so one check serves both
    // resets. After Reload, which adds no port 80, it is 10000, 443, 8080.
    const QStringList ascending{"10000", "443", "80", "8080"};
    QStringList expected;
    for (const QString &port : ascending)
        if (column(Column::Port).contains(port))
            expected << port;
    EXPECT_EQ(column(Column::Port), expected);
}

const ResetCase ResetCases[] = {
    {"Reload",
     [](MonitorTable &table) {
         table.ClearRows();
         for (const char *port : {"8080", "10000", "443"}) {
             const int p = table.AppendRow(QString::number(table.RowCount() + 1), true);
             table.SetCellText(p, Column::Port, QString::fromLatin1(port));
         }
     }},
    {"FailedServersFilter",
     [](MonitorTable &table) {
         for (int p = 1; p <= table.RowCount(); ++p)
             table.SetCellTag(p, Column::ReplyErr, QStringLiteral("1"));
         KeepFailedServers(table);
     }},
};

INSTANTIATE_TEST_SUITE_P(Resets, ResultListResetTest, ::testing::ValuesIn(ResetCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResultListTest, ColoursAndSelectionStayWithTheirServersWhenSorted)
{
    // server1 failed its probe, server3 its ping; server2 is selected and current.
    model.setBands({RowBand::Red, RowBand::None, RowBand::Green, RowBand::None});
    select({2});
    clickHeader(Column::Port); // 10000(2), 443(3), 80(4), 8080(1)
    ASSERT_EQ(column(Column::ID), (QStringList{"2", "3", "4", "1"}));
    // The new ID order is 2, 3, 4, 1. Server3's green therefore moves from position 3 to 2, and
    // server1's red from position 1 to 4, which is model row 3 below.
    EXPECT_EQ(model.bands(),
              (std::vector<RowBand>{RowBand::None, RowBand::Green, RowBand::None, RowBand::Red}));
    EXPECT_EQ(model.data(model.index(3, 4), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    // Server2 moved from position 2 to 1, and the selection and the current row went with it.
    EXPECT_EQ(selectedPositions(), QList<int>{1});
    EXPECT_EQ(list.selectedPosition(), 1);
}

// --- Right button, keyboard, double-click ---

TEST_F(ResultListTest, RightClickOnAnUnselectedRowSelectsOnlyThatRow)
{
    select({1, 3});
    QSignalSpy menu(&list, &ResultList::menuRequested);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(selectedPositions(), QList<int>{2});
    EXPECT_EQ(list.selectedPosition(), 2);
    ASSERT_EQ(menu.count(), 1);
    // The signal carries a global screen point, while the click was given in viewport coordinates.
    EXPECT_EQ(menu[0][0].toPoint(), list.viewport()->mapToGlobal(rowPoint(2)));
}

TEST_F(ResultListTest, RightClickOnASelectedRowKeepsTheSelection)
{
    select({1, 3});
    QSignalSpy menu(&list, &ResultList::menuRequested);
    // Row 1 is selected but not current, since select() made row 3 current. Being selected is
    // enough to keep both rows.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowPoint(1));
    EXPECT_EQ(selectedPositions(), (QList<int>{1, 3}));
    EXPECT_EQ(menu.count(), 1);
}

TEST_F(ResultListTest, RightClickBelowTheLastRowOrOtherButtonsShowNoMenu)
{
    select({1, 3});
    QSignalSpy menu(&list, &ResultList::menuRequested);
    // A point near the bottom edge, under the four rows. The assertion after it makes sure that no
    // row reaches this far, as otherwise the click would test something else.
    const QPoint below(rowPoint(4).x(), list.viewport()->height() - 5);
    ASSERT_FALSE(list.indexAt(below).isValid());
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, below);
    EXPECT_EQ(selectedPositions(), (QList<int>{1, 3}));
    QTest::mouseClick(list.viewport(), Qt::MiddleButton, {}, rowPoint(2));
    EXPECT_EQ(menu.count(), 0);
}

TEST_F(ResultListTest, KeyboardOpensTheMenuForTheCurrentRowAndEnterAsksForDetails)
{
    QSignalSpy menu(&list, &ResultList::menuRequested);
    QSignalSpy detail(&list, &ResultList::detailRequested);
    list.setFocus();
    // Showing or focusing a view can give it a current row, so it is cleared to test the keys
    // without one.
    list.setCurrentIndex(QModelIndex());
    QTest::keyClick(&list, Qt::Key_Menu);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(menu.count(), 0) << "no current row yet";
    EXPECT_EQ(detail.count(), 0);

    select({3});
    QTest::keyClick(&list, Qt::Key_Menu);
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menu.count(), 2);
    // With no mouse position to go by, the menu opens at the bottom left corner of the current
    // row's first cell.
    const QRect row = list.visualRect(model.index(2, 0));
    EXPECT_EQ(menu[0][0].toPoint(), list.viewport()->mapToGlobal(row.bottomLeft()));
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
    // Return with Ctrl asks for nothing, so three key presses give two requests.
    QTest::keyClick(&list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(detail.count(), 2) << "Return and the keypad's Enter on the current row";
}

TEST_F(ResultListTest, DoubleClickAsksForDetailsOnlyWhenTheListHasRows)
{
    QSignalSpy detail(&list, &ResultList::detailRequested);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(detail.count(), 1);
    // With the rows gone, a double-click at a point near the top left adds no request and the
    // count stays at 1.
    table.ClearRows();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(detail.count(), 1);
}

} // namespace
