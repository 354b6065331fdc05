// The history store on a clock the test holds: the clock set back, a month of roll-ups,
// and the nights when DST begins and ends, each in milliseconds.

#include "historyfiles.h"
#include "manualclock.h"
#include "store/history/historycsv.h"
#include "store/history/historyreader.h"
#include "store/history/historystore.h"
#include "table/isotime.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

QDateTime Utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

class HistoryClockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(WriteServerList(listPath, {1, 2})); }

    // One run of server 1 at the clock's time, written before it returns.
    void runNow(HistoryStore &store, SocketOutcome socket)
    {
        RowOutcome o;
        o.serverId = 1;
        o.name = QStringLiteral("one");
        o.time = o.runStart = clock.now();
        o.socket = socket;
        if (socket == SocketOutcome::Ok)
            o.socketMs = 5;
        o.pingMs = 1.0;
        store.runStarted(o.runStart, 1);
        store.rowOutcome(o);
        store.runFinished(o.runStart, 0.0, 1);
        store.waitUntilWritten();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    ManualClock clock{Utc("2026-01-01T10:30:00Z")};
};

TEST_F(HistoryClockTest, ResultsAfterTheClockIsSetBackKeepTheirTimes)
{
    std::vector<std::pair<QDateTime, SocketOutcome>> taken;
    {
        HistoryStore store(path, listPath, HistoryRetention{}, clock);
        const auto at = [&](const char *time, SocketOutcome socket) {
            clock.setWallTime(Utc(time));
            runNow(store, socket);
            taken.emplace_back(Utc(time), socket);
        };
        for (const char *time : {"2026-01-01T10:30:00Z", "2026-01-01T10:40:00Z",
                                 "2026-01-01T10:50:00Z", "2026-01-01T11:00:30Z"})
            at(time, SocketOutcome::Ok); // the last rolls 10:00-11:00
        // Set back by an hour: the repeated hour's results are stored as they were taken,
        // 10:40 twice, in the order they came.
        at("2026-01-01T10:15:00Z", SocketOutcome::Timeout);
        at("2026-01-01T10:40:00Z", SocketOutcome::Error);
        at("2026-01-01T11:20:00Z", SocketOutcome::Ok); // caught up: 10:00 rolled again
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    const auto records = reader
                             .series(1, Utc("2026-01-01T10:00:00Z").toSecsSinceEpoch(),
                                     Utc("2026-01-01T12:00:00Z").toSecsSinceEpoch())
                             .records;
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ASSERT_EQ(records.size(), taken.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(records[i].t, taken[i].first.toSecsSinceEpoch()) << i;
        EXPECT_EQ(records[i].mainOutcome(), taken[i].second) << i;
    }
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteHistoryCsv(reader, {}, csv));
    EXPECT_TRUE(csv.data().contains(
        (IsoTime::formatLocal(Utc("2026-01-01T10:15:00Z").toSecsSinceEpoch()) + u',').toUtf8()));
    // The hour seen twice holds the results of both passes once each.
    const auto hour = reader.coarse(1, Utc("2026-01-01T10:00:00Z").toSecsSinceEpoch(),
                                    Utc("2026-01-01T11:00:00Z").toSecsSinceEpoch());
    ASSERT_EQ(hour.records.size(), 1u);
    EXPECT_EQ(hour.records[0].span, Hour);
    EXPECT_EQ(hour.records[0].ok, 3);
    EXPECT_EQ(hour.records[0].timeout + hour.records[0].error, 2);
}

TEST_F(HistoryClockTest, AMonthOfRollUpsKeepsEachKindOfRecordForItsTime)
{
    // Two servers every 20 minutes for 40 days; server 2 fails every tenth run.
    HistoryRetention retention;
    retention.rawHours = 24;
    retention.hourlyDays = 7;
    clock.setWallTime(Utc("2026-01-01T00:00:00Z"));
    const qint64 start = clock.now().toSecsSinceEpoch();
    HistoryWriter writer(path, listPath, retention, clock);
    ASSERT_TRUE(writer.open());
    int runs = 0;
    for (; clock.now().toSecsSinceEpoch() < start + 40 * Day; clock.advanceMs(20 * 60 * 1000)) {
        const qint64 t = clock.now().toSecsSinceEpoch();
        writer.write(
            {Result(1, t, SocketOutcome::Ok, 5, 1),
             Result(2, t, runs % 10 == 0 ? SocketOutcome::Timeout : SocketOutcome::Ok, 5, 1)});
        ++runs;
    }
    const qint64 now = clock.now().toSecsSinceEpoch();
    // The last run at 23:40: results from 23:00 the day before, hourly buckets from the
    // start of the day a week before to 23:00.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw WHERE server = 1"), 24 * 3 + 3);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600 AND server = 1"),
              8 * 24 - 1);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 86400 AND server = 1"), 39);
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    // Every run of the 40 days counted once, over daily, hourly buckets and results.
    const HistorySums all = reader.coarseOfAll(start, now);
    ASSERT_EQ(all.servers.size(), 2u);
    EXPECT_EQ(all.servers[0].summary.runs, runs);
    EXPECT_EQ(all.servers[1].summary.runs, runs);
    EXPECT_EQ(all.servers[1].summary.ok, runs - (runs + 9) / 10);
    EXPECT_EQ(all.period, (HistoryPeriod{start, now}));
}

TEST_F(HistoryClockTest, NightsWhenDstBeginsAndEndsLoseAndDoubleNoHour)
{
    // Berlin's changes of 2026 (01:00 UTC both): buckets are UTC hours, so the 23- and
    // 25-hour local days roll into 23 and 25 hourly buckets of six results each.
    for (const char *change : {"2026-03-29T01:00:00Z", "2026-10-25T01:00:00Z"}) {
        SCOPED_TRACE(change);
        QTemporaryDir night;
        const QString file = night.filePath(QStringLiteral("History.db"));
        const qint64 from = Utc(change).toSecsSinceEpoch() - 6 * Hour;
        clock.setWallTime(QDateTime::fromSecsSinceEpoch(from, Qt::UTC));
        HistoryWriter writer(file, listPath, HistoryRetention{}, clock);
        ASSERT_TRUE(writer.open());
        for (; clock.now().toSecsSinceEpoch() < from + 13 * Hour; clock.advanceMs(600'000))
            writer.write({Result(1, clock.now().toSecsSinceEpoch(), SocketOutcome::Ok, 5, 1)});
        EXPECT_EQ(CountRows(file, "SELECT count(*) FROM bucket WHERE span = 3600"), 12);
        EXPECT_EQ(CountRows(file, "SELECT min(ok) FROM bucket WHERE span = 3600"), 6);
        EXPECT_EQ(CountRows(file, "SELECT max(ok) FROM bucket WHERE span = 3600"), 6);
        HistoryReader reader;
        ASSERT_TRUE(reader.open(file));
        EXPECT_EQ(reader.coarse(1, from, from + 12 * Hour).summary().runs, 72);
    }
}

} // namespace
