/*
 * Fills a test database with server rows, loads them into a monitor table through LoadServerList
 * and checks what the table, the connection set and the shared result set hold afterwards. Rows go
 * in through addServer or raw SQL, a statement builder supplies the command, and the cells are
 * read back by a row number that starts at 1. Several tests load twice into the same table,
 * because a load has to clear what the previous one left: rows, connections, per-row counters and
 * iRound. The parameterised suite checks the same clearing for statements that yield no result
 * set.
 */
#include "storetestsupport.h"

#include "store/loadserverlist.h"
#include "store/statements.h"
#include "table/monitortable.h"

#include <QSignalSpy>

namespace {

using storetest::PrintTo;

class LoadServerListTest : public StoreTest
{
protected:
    MonitorTable m_table;
    LiveConnections m_connections;

    // Gives the connection positions expected for a table of count rows: positions(3) is {1, 2, 3}
    // and positions(0) is empty. Comparing the whole set with live shows a missing connection as
    // well as a leftover one.
    std::set<int> positions(int count)
    {
        std::set<int> all;
        for (int i = 1; i <= count; ++i)
            all.insert(i);
        return all;
    }
    QString text(int position, Column key) const
    {
        return m_table.CellText(position, key).value_or(QStringLiteral("<none>"));
    }
    QString tip(int position, Column key) const
    {
        return m_table.CellToolTip(position, key).value_or(QStringLiteral("<none>"));
    }
};

struct CellExpectation
{
    Column key;
    QString text;
    QString toolTip;
};

TEST_F(LoadServerListTest, WritesEveryCellAndTooltipOfANewRow)
{
    // The blanks show what trimming may touch. Outer spaces go, the two inside "Mail  server"
    // stay, and line ends are not treated as blanks: "  QUIT\r\n  " becomes "QUIT\r\n", and " 220
    // \r\n" keeps the space before its CR because the text ends in LF.
    const QString id = addServer(QStringLiteral("  Mail  server  "), QStringLiteral(" 10.0.0.7 "),
                                 QStringLiteral("25"), QStringLiteral("  QUIT\r\n  "),
                                 QStringLiteral(" 220 \r\n"), true);
    // AddTime is written directly to the table, so its outer blanks are still stored when the load
    // reads them and have to be stripped there.
    ASSERT_EQ(m_raw->exec(QStringLiteral("update ServerList set AddTime=' 2024/3/5 9:07:01 '")),
              QString());
    LoadServerList(m_table, m_connections, SelectMonitoredServers());

    ASSERT_EQ(m_table.RowCount(), 1);
    const CellExpectation expected[] = {
        {Column::ID, id, {}},
        {Column::DisplayName, QStringLiteral("Mail  server"), QStringLiteral("Mail  server")},
        {Column::IPAddress, QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.7")},
        {Column::Port, QStringLiteral("25"), QStringLiteral("25")},
        {Column::Status, QStringLiteral("初始化完成"), {}},
        {Column::ReplyTime, QStringLiteral("0"), {}},
        {Column::ReplyErr, QStringLiteral("0"), {}},
        {Column::PingTime, QStringLiteral("0"), {}},
        {Column::PingErr, QStringLiteral("0"), {}},
        {Column::PingState, {}, {}},
        {Column::PostData, QStringLiteral("QUIT\r\n"), QStringLiteral("QUIT\r\n")},
        {Column::ReplyData, QStringLiteral("220 \r\n"), QStringLiteral("220 \r\n")},
        {Column::AddTime, QStringLiteral("2024/3/5 9:07:01"), {}},
    };
    for (const CellExpectation &cell : expected) {
        SCOPED_TRACE(ColumnKey(cell.key).toString().toStdString());
        EXPECT_EQ(text(1, cell.key), cell.text);
        EXPECT_EQ(tip(1, cell.key), cell.toolTip);
        EXPECT_EQ(m_table.CellTag(1, cell.key), QString());
    }
    EXPECT_EQ(m_table.IsTicked(1), true);
    EXPECT_EQ(m_connections.live, positions(1));
    // the shared result set stays open on what was loaded
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Open);
    EXPECT_EQ(ModuleDB::Rs.RecordCount(), 1);
}

TEST_F(LoadServerListTest, NullColumnsLeaveTheirCellsEmptyAndTheRestExact)
{
    // Raw SQL puts real NULLs into three columns and an integer into Port, which has to come out
    // as the text "80".
    ASSERT_EQ(m_raw->exec(QStringLiteral(
                  "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, "
                  "AddTime, InUse) values ('web', '127.0.0.1', 80, 'GET /', NULL, NULL, NULL)")),
              QString());
    LoadServerList(m_table, m_connections, SelectAllServers());

    ASSERT_EQ(m_table.RowCount(), 1);
    EXPECT_EQ(text(1, Column::ReplyData), QString());
    EXPECT_EQ(tip(1, Column::ReplyData), QString());
    EXPECT_EQ(text(1, Column::AddTime), QString());
    EXPECT_EQ(text(1, Column::PostData), QStringLiteral("GET /"));
    EXPECT_EQ(tip(1, Column::PostData), QStringLiteral("GET /"));
    EXPECT_EQ(text(1, Column::Port), QStringLiteral("80"));
    EXPECT_EQ(text(1, Column::Status), QStringLiteral("初始化完成"));
    EXPECT_EQ(m_table.IsTicked(1), false); // null InUse
}

TEST_F(LoadServerListTest, FiltersSelectByInUseAndSetTheCheckBoxes)
{
    addServer(QStringLiteral("on"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    addServer(QStringLiteral("off"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, false);
    struct Filter
    {
        const char *name;
        SqlCommand command;
        QStringList names;
        std::vector<bool> ticks;
    } const filters[] = {
        {"Monitored", SelectMonitoredServers(), {QStringLiteral("on")}, {true}},
        {"All", SelectAllServers(), {QStringLiteral("on"), QStringLiteral("off")}, {true, false}},
        {"Unmonitored", SelectUnmonitoredServers(), {QStringLiteral("off")}, {false}},
        {"Search", SearchServers(QStringLiteral("OF")), {QStringLiteral("off")}, {false}},
    };
    // The same table is loaded four times, so each filter also has to replace the rows of the one
    // before: 1, 2, 1 and 1 rows. The search for "OF" has to find "off" whatever the letter case
    // and leave "on" out.
    for (const Filter &filter : filters) {
        SCOPED_TRACE(filter.name);
        LoadServerList(m_table, m_connections, filter.command);
        QStringList names;
        std::vector<bool> ticks;
        for (int i = 1; i <= m_table.RowCount(); ++i) {
            names << text(i, Column::DisplayName);
            ticks.push_back(m_table.IsTicked(i).value_or(false));
        }
        EXPECT_EQ(names, filter.names);
        EXPECT_EQ(ticks, filter.ticks);
        EXPECT_EQ(m_connections.live, positions(m_table.RowCount()));
    }
}

TEST_F(LoadServerListTest, ReloadingStartsThePerRowStateAfresh)
{
    for (int i = 0; i < 3; ++i)
        addServer(QStringLiteral("s%1").arg(i), QStringLiteral("h"), QStringLiteral("1"), {}, {},
                  true);
    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    m_table.iRound = 9;
    // Gives each row its own non-zero counters, {4, 40} for row 1 up to {6, 60} for row 3, so a
    // row the reload forgets shows up. The casts are needed because braces reject narrowing from
    // int to qint16.
    for (int i = 1; i <= 3; ++i)
        *m_table.Stats(i) = {qint16(i + 3), qint16(i * 10 + 30)};
    m_table.SetCellText(2, Column::ReplyErr, QStringLiteral("3"));
    m_table.SetCellTag(2, Column::ReplyErr, QStringLiteral("1"));

    LoadServerList(m_table, m_connections, SelectMonitoredServers());

    EXPECT_EQ(m_connections.live, positions(3)); // one connection per row, not two
    // The first load had no connections to release, so 3 means that the second one released each
    // old row's connection once.
    EXPECT_EQ(m_connections.releases, 3);
    EXPECT_EQ(m_table.iRound, 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(m_table.Stats(i)->iPingFail, 0) << i;
        EXPECT_EQ(m_table.Stats(i)->iPingAvg, 0) << i;
    }
    EXPECT_EQ(text(2, Column::ReplyErr), QStringLiteral("0"));
    EXPECT_EQ(m_table.CellTag(2, Column::ReplyErr), QString());

    // fewer rows: the connections of the rows that went are released
    ASSERT_EQ(ModuleDB::ExecuteSQL(DisableServer(text(3, Column::ID))), QString());
    // The ID came from the table itself; with that server disabled the monitored selection shrinks
    // from three rows to two, and position 3 has to leave live.
    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    EXPECT_EQ(m_connections.live, positions(2));
}

TEST_F(LoadServerListTest, AStatementThatSelectsNothingLeavesAnEmptyTable)
{
    addServer(QStringLiteral("s"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    LoadServerList(m_table, m_connections, SelectUnmonitoredServers());
    EXPECT_EQ(m_table.RowCount(), 0);
    EXPECT_TRUE(m_connections.live.empty());
}

// When the statement cannot be opened the rows and their connections still go and iRound
// restarts.
struct UnopenableCase
{
    const char *name;
    // Closes the shared connection before the second load, so that an otherwise valid SELECT
    // fails.
    bool closeConnection;
    SqlCommand command;
};

const UnopenableCase UnopenableCases[] = {
    {"NoConnection", true, SelectMonitoredServers()},
    {"RejectedStatement", false, {QStringLiteral("select * from nosuchtable"), {}}},
    {"StatementWithoutRows", false, DisableServer(QStringLiteral("1"))},
};

class UnopenableLoadTest : public LoadServerListTest,
                           public ::testing::WithParamInterface<UnopenableCase>
{
};

TEST_P(UnopenableLoadTest, EmptiesTheTable)
{
    addServer(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    addServer(QStringLiteral("b"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, true);
    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    m_table.iRound = 4;
    if (GetParam().closeConnection)
        ModuleDB::CloseDB();

    LoadServerList(m_table, m_connections, GetParam().command);

    EXPECT_EQ(m_table.RowCount(), 0);
    EXPECT_TRUE(m_connections.live.empty());
    EXPECT_EQ(m_table.iRound, 1);
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
}

// The name becomes the end of the test's name, as in
// Statements/UnopenableLoadTest.EmptiesTheTable/NoConnection, so names have to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Statements, UnopenableLoadTest, ::testing::ValuesIn(UnopenableCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoadServerListTest, ViewsSeeOneResetAndNoRowByRowSignals)
{
    for (int i = 0; i < 5; ++i)
        addServer(QStringLiteral("s%1").arg(i), QStringLiteral("h"), QStringLiteral("1"), {}, {},
                  true);
    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    // The spies start after the first load, so they count the signals of the second alone. With
    // five old and five new rows, row-by-row signals would show up in the sum below, which is 0
    // only if all three counts are.
    QSignalSpy aboutToReset(&m_table, &MonitorTable::aboutToReset);
    QSignalSpy resetDone(&m_table, &MonitorTable::resetDone);
    QSignalSpy appended(&m_table, &MonitorTable::rowAppended);
    QSignalSpy cells(&m_table, &MonitorTable::cellChanged);
    QSignalSpy ticks(&m_table, &MonitorTable::tickChanged);

    LoadServerList(m_table, m_connections, SelectMonitoredServers());

    EXPECT_EQ(m_table.RowCount(), 5);
    EXPECT_EQ(aboutToReset.count(), 1);
    EXPECT_EQ(resetDone.count(), 1);
    EXPECT_EQ(appended.count() + cells.count() + ticks.count(), 0);
}

TEST_F(LoadServerListTest, TheShippedSampleServerLoadsAsMonitored)
{
    // The load reads through the shared connection, so that is moved from the fixture's file to a
    // database made from the script before loading. OpenDB takes the path from sDBPath, which must
    // be set first.
    ModuleDB::CloseDB();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_EQ(MakeDatabaseFromScript(path), QString());
    ModuleDB::sDBPath = path;
    ModuleDB::OpenDB(m_screen);

    LoadServerList(m_table, m_connections, SelectMonitoredServers());
    ASSERT_EQ(m_table.RowCount(), 1);
    EXPECT_EQ(text(1, Column::IPAddress), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(text(1, Column::Port), QStringLiteral("631"));
    EXPECT_EQ(text(1, Column::PostData),
              QStringLiteral("HEAD / HTTP/1.0\r\nHost: localhost\r\n\r\n"));
    EXPECT_FALSE(text(1, Column::AddTime).isEmpty());
    EXPECT_EQ(m_table.IsTicked(1), true);
}

} // namespace
