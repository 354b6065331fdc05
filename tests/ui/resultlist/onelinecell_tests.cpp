/*
 * Checks that a multi-line cell text is drawn and measured as one line while the whole text stays
 * within reach. The parameterised cases pass strings straight to the delegate's static conversion.
 * The other two tests show a real view first, because row heights and cut-off text depend on the
 * laid-out geometry: one goes from MonitorTable through its model to ResultList, the other puts
 * the delegate on a plain QTableView.
 */
#include "table/monitortable.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/onelinecelldelegate.h"
#include "ui/resultlist/resultlist.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct LineCase
{
    // Becomes part of the GoogleTest test name, so it holds letters only, without spaces.
    const char *name;
    QString text;
    QString drawn;
};

// "\r\n" counts as one break, so the request's "\r\n\r\n" gives two marks. The reversed "\n\r" is
// no pair and gives two marks as well.
const LineCase LineCases[] = {
    {"Plain", "PING", "PING"},
    {"CrLfIsOneMark", "GET / HTTP/1.0\r\n\r\n", "GET / HTTP/1.0↵↵"},
    {"LoneLf", "a\nb", "a↵b"},
    {"LoneCr", "a\rb", "a↵b"},
    {"LfCrIsTwoMarks", "a\n\rb", "a↵↵b"},
    {"Empty", "", ""},
};

class OneLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(OneLineTest, EachLineBreakBecomesOneMark)
{
    EXPECT_EQ(OneLineCellDelegate::oneLine(GetParam().text), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Texts, OneLineTest, ::testing::ValuesIn(LineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OneLineCellTest, RequestCellsKeepTheRowAtOneLineAndTheTooltipWhole)
{
    MonitorTable table;
    MonitorTableModel model(table);
    ResultList list(table, model);
    const QString request = QStringLiteral("HEAD / HTTP/1.1\r\nHost: x\r\n\r\n");
    table.AppendRow(QStringLiteral("1"), true);
    table.SetCellText(1, Column::PostData, QStringLiteral("PING"));
    table.AppendRow(QStringLiteral("2"), true);
    table.SetCellText(2, Column::PostData, request);
    table.SetCellToolTip(2, Column::PostData, request);
    list.resize(900, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // ColumnPosition counts from 1 and model columns count from 0.
    const int postData = ColumnPosition(Column::PostData) - 1;
    const QModelIndex plain = model.index(0, postData);
    const QModelIndex multi = model.index(1, postData);
    EXPECT_EQ(list.visualRect(multi).height(), list.visualRect(plain).height());
    const QStyleOptionViewItem option;
    EXPECT_EQ(list.itemDelegate()->sizeHint(option, multi).height(),
              list.itemDelegate()->sizeHint(option, plain).height());
    EXPECT_EQ(model.data(multi, Qt::ToolTipRole).toString(), request);
    EXPECT_EQ(model.data(multi, Qt::DisplayRole).toString(), request) << "the table text is kept";
}

// A cell without a tooltip of its own that cuts its text short shows the whole text in
// its tooltip; one that fits, or that has its own tooltip, does not get one.
TEST(OneLineCellTest, ACutShortCellShowsItsWholeTextInItsTooltip)
{
    QStandardItemModel model(1, 3);
    const QString longName = QStringLiteral("本机打印服务(CUPS) in the second building, room 214");
    model.setItem(0, 0, new QStandardItem(longName));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("web")));
    // Same text as column 0, so the tooltip of its own is the one thing that can make the results
    // differ.
    auto *own = new QStandardItem(longName);
    own->setToolTip(QStringLiteral("its own"));
    model.setItem(0, 2, own);
    QTableView view;
    OneLineCellDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    // 80 pixels cut the long name short but leave room for "web".
    for (int column = 0; column < 3; ++column)
        view.setColumnWidth(column, 80);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    // Reads the cell's rectangle anew on each call, so the last check sees column 0 at its new
    // width.
    const auto tipOf = [&](int column) {
        const QModelIndex index = model.index(0, column);
        option.rect = view.visualRect(index);
        return delegate.elidedTextToolTip(option, index, &view);
    };
    // The tooltip holds the text HTML-escaped, so the expected text has to be escaped too before
    // the search.
    EXPECT_TRUE(tipOf(0).contains(longName.toHtmlEscaped())) << tipOf(0).toStdString();
    EXPECT_EQ(tipOf(1), QString()) << "the text fits";
    EXPECT_EQ(tipOf(2), QString()) << "the cell has a tooltip of its own";
    view.setColumnWidth(0, 1000);
    EXPECT_EQ(tipOf(0), QString()) << "widened, the text fits";
}

} // namespace
