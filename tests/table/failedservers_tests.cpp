/*
 * Runs KeepFailedServers over small tables and checks which rows remain, in what order and with
 * what data. Each case gives its rows as a reply mark and a ping mark, which the test stores as
 * cell tags; a row is expected to stay when at least one of them is exactly "1".
 */
#include "table/failedservers.h"
#include "table/monitortable.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A row with its two probe marks; empty means not probed since loading.
struct Marks
{
    const char *id;
    const char *replyErr;
    const char *pingErr;
};

struct FilterCase
{
    const char *name;
    std::vector<Marks> rows;
    QStringList kept;
};

// In OnlyOneProbeSoFar, row 1 stays for its ping mark and row 2 for its reply mark, while row 3
// has only "" and "0" and goes. The marks are compared as exact text, so " 1" and "1 " do not
// count as failed.
const FilterCase FilterCases[] = {
    {"NothingProbedEmptiesTheTable", {{"1", "", ""}, {"2", "", ""}}, {}},
    {"PingFailedSocketFine", {{"1", "0", "1"}, {"2", "0", "0"}}, {QStringLiteral("1")}},
    {"SocketFailedPingFine", {{"1", "0", "0"}, {"2", "1", "0"}}, {QStringLiteral("2")}},
    {"BothFailed", {{"1", "1", "1"}}, {QStringLiteral("1")}},
    {"OnlyOneProbeSoFar",
     {{"1", "", "1"}, {"2", "1", ""}, {"3", "", "0"}},
     {QStringLiteral("1"), QStringLiteral("2")}},
    {"OrderKeptAcrossRemovals",
     {{"1", "0", "0"},
      {"2", "1", "0"},
      {"3", "0", "0"},
      {"4", "0", "1"},
      {"5", "0", "0"},
      {"6", "1", "1"}},
     {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6")}},
    {"EveryRowFailed",
     {{"1", "1", "0"}, {"2", "0", "1"}},
     {QStringLiteral("1"), QStringLiteral("2")}},
    {"MarksOtherThanOneCountAsNormal", {{"1", "2", "yes"}, {"2", " 1", "1 "}}, {}},
    {"EmptyTable", {}, {}},
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedServersTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FailedServersTest, KeepsExactlyTheFailedRowsInOrder)
{
    MonitorTable table;
    for (const Marks &row : GetParam().rows) {
        const int position = table.AppendRow(QString::fromUtf8(row.id), true);
        table.SetCellTag(position, Column::ReplyErr, QString::fromUtf8(row.replyErr));
        table.SetCellTag(position, Column::PingErr, QString::fromUtf8(row.pingErr));
        table.SetCellText(position, Column::Status, QStringLiteral("status of ") + row.id);
    }
    table.iRound = 7;
    // Gives each row its own ID as a statistic, so a mix-up shows after removals: in
    // OrderKeptAcrossRemovals, ID 4 ends at position 2 and must still carry 4.
    for (int i = 1; i <= table.RowCount(); ++i)
        table.Stats(i)->iPingFail = qint16(table.CellText(i, Column::ID)->toInt());

    KeepFailedServers(table);

    QStringList kept;
    for (int i = 1; i <= table.RowCount(); ++i) {
        const QString id = table.CellText(i, Column::ID).value_or(QString());
        kept << id;
        EXPECT_EQ(table.CellText(i, Column::Status), QStringLiteral("status of ") + id);
        EXPECT_EQ(table.Stats(i)->iPingFail, id.toInt()) << "statistics stay with their row";
    }
    EXPECT_EQ(kept, GetParam().kept);
    // Filtering must not disturb the round counter, hence the nonzero value set beforehand.
    EXPECT_EQ(table.iRound, 7);
}

INSTANTIATE_TEST_SUITE_P(Marks, FailedServersTest, ::testing::ValuesIn(FilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
