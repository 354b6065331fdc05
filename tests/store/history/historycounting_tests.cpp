// Availability counts runs: a run that skipped a server because its previous run failed
// counts as failed in every sum, while its own record stays "not probed"; every sum says
// how many runs it covers and the period its data really covers.

#include "historyfiles.h"
#include "store/history/historycsv.h"
#include "store/history/historyreader.h"
#include "table/isotime.h"

#include <QBuffer>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Hour = 3600;

class HistoryCountingTest : public ::testing::Test
{
protected:
    // Ten minutes at an 11 s interval, one run per write; the server refuses from minute 4
    // to 6, where a run that found the refused attempt still marked skips it. Server 2
    // answers slower than the interval: its skipped runs follow answers, not failures.
    void SetUp() override
    {
        ASSERT_TRUE(WriteServerList(listPath, {1, 2}));
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        bool refusedLast = false;
        for (qint64 t = start; t < start + 600; t += 11) {
            const bool down = t >= start + 240 && t < start + 360;
            SocketOutcome first = SocketOutcome::Ok;
            if (down || refusedLast)
                first = refusedLast ? SocketOutcome::NotProbed : SocketOutcome::Error;
            refusedLast = first == SocketOutcome::Error;
            const bool slowSkipped = (t - start) / 11 % 3 == 2;
            writer.write(
                {Result(1, t, first, first == SocketOutcome::Ok ? 5 : std::optional<qint64>(), 1),
                 Result(2, t, slowSkipped ? SocketOutcome::NotProbed : SocketOutcome::Ok,
                        slowSkipped ? std::optional<qint64>() : 9, 1)},
                t + 1);
            ++runs;
            okRuns += first == SocketOutcome::Ok;
            skippedRuns += first == SocketOutcome::NotProbed;
            slowSkips += slowSkipped;
        }
        ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    }

    // Rolls the hour of the results into buckets (a run in the next hour).
    void rollTheHour()
    {
        reader = HistoryReader();
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({Result(1, start + Hour + 10, SocketOutcome::Ok, 5, 1)}, start + Hour + 20);
        ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"), 2);
        ASSERT_TRUE(reader.open(path));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    const qint64 start = IsoTime::floorToHourUtc(QDateTime::currentSecsSinceEpoch()) - 3 * Hour;
    HistoryReader reader;
    int runs = 0, okRuns = 0, skippedRuns = 0, slowSkips = 0;
};

TEST_F(HistoryCountingTest, SkippedAfterAFailureCountsAsFailedInEverySum)
{
    ASSERT_EQ(runs, 55);
    ASSERT_GT(skippedRuns, 4);
    const double truth = 100.0 * okRuns / runs; // about 80 %
    const qint64 dayAgo = start + 600 - 86400;
    const auto check = [&](const char *where, const HistorySummary &sum, int expectedRuns,
                           double expected) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(sum.availability());
        EXPECT_NEAR(*sum.availability(), expected, 1e-9);
        EXPECT_EQ(sum.runs, expectedRuns);
    };
    check("series", reader.series(1, dayAgo, start + 600).summary(), runs, truth);
    check("coarse", reader.coarse(1, dayAgo, start + 600).summary(), runs, truth);
    const HistorySums all = reader.coarseOfAll(dayAgo, start + 600);
    ASSERT_EQ(all.servers.size(), 2u);
    check("all servers", all.servers[0].summary, runs, truth);
    // Skips after answers (an attempt still going on) are not failures, and not counted.
    check("slow server", all.servers[1].summary, runs - slowSkips, 100.0);
    rollTheHour();
    check("hourly bucket", reader.coarse(1, start, start + Hour).summary(), runs, truth);
    check("all, over buckets", reader.coarseOfAll(start, start + Hour).servers[0].summary, runs,
          truth);
}

TEST_F(HistoryCountingTest, RecordsKeepTheirOwnOutcome)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    HistoryCsvFilter filter;
    filter.server = 1;
    ASSERT_TRUE(WriteHistoryCsv(reader, filter, out));
    EXPECT_EQ(out.data().count(",not_probed,"), skippedRuns);
    EXPECT_EQ(out.data().count(",error,"), runs - okRuns - skippedRuns);
}

TEST_F(HistoryCountingTest, SumsSayThePeriodTheirDataCovers)
{
    // Asked for a day, the data covers ten minutes: from the first result to the last.
    const HistorySummary sum = reader.coarse(1, start + 600 - 86400, start + 600).summary();
    ASSERT_TRUE(sum.data);
    EXPECT_EQ(sum.data->from, start);
    EXPECT_EQ(sum.data->to, start + 594);
    const HistorySummary none = reader.coarse(1, start - 86400, start).summary();
    EXPECT_FALSE(none.data);
    EXPECT_EQ(none.runs, 0);
    EXPECT_FALSE(none.availability());
    // A bucket keeps the times of its first and last result.
    rollTheHour();
    const HistorySummary hourly = reader.coarse(1, start, start + Hour).summary();
    ASSERT_TRUE(hourly.data);
    EXPECT_EQ(hourly.data->from, start);
    EXPECT_EQ(hourly.data->to, start + 594);
}

TEST_F(HistoryCountingTest, ASnapshotSeesOneStateWhileTheHourIsRolledMeanwhile)
{
    // The report and the export read every server under one snapshot: a roll-up committed
    // between their statements (here, between two sums) neither drops nor doubles the hour.
    const HistoryReader::Snapshot snapshot(reader);
    const HistorySums before = reader.coarseOfAll(start, start + 2 * Hour);
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({Result(1, start + Hour + 10, SocketOutcome::Ok, 5, 1)}, start + Hour + 20);
    }
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"), 2);
    const HistorySums during = reader.coarseOfAll(start, start + 2 * Hour);
    ASSERT_EQ(during.servers.size(), before.servers.size());
    for (size_t i = 0; i < before.servers.size(); ++i) {
        EXPECT_EQ(during.servers[i].summary.runs, before.servers[i].summary.runs);
        EXPECT_EQ(during.servers[i].summary.ok, before.servers[i].summary.ok);
    }
    EXPECT_EQ(during.servers[0].summary.runs, runs); // not the run written meanwhile
}

} // namespace

namespace {

// A server whose name or address a spreadsheet would run as a formula is exported with a
// leading ', the way the server list's export guards it.
TEST(HistoryCsvTest, NamesThatLookLikeFormulasAreGuarded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_TRUE(WriteServerList(listPath, {1, 2}));
    HistoryRecord formula = Result(1, 1'790'000'000, SocketOutcome::Ok, 5, 1);
    formula.name = QStringLiteral("=HYPERLINK(\"http://x\",\"a\")");
    formula.address = QStringLiteral("@host");
    HistoryRecord plain = Result(2, 1'790'000'000, SocketOutcome::Ok, 5, 1);
    plain.name = QStringLiteral("web-1");
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({formula, plain});
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteHistoryCsv(reader, {}, out));
    EXPECT_TRUE(out.data().contains(",1,\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\",'@host,"))
        << out.data().toStdString();
    EXPECT_TRUE(out.data().contains(",2,web-1,127.0.0.2,")) << out.data().toStdString();
}

} // namespace
