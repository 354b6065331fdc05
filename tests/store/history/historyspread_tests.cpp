// Runs of several echoes in the history: their spread and loss go through the writer, the
// reader and the buckets; runs of one echo read as before; files of the previous layout
// are brought up to date.

#include "historyfiles.h"
#include "store/history/historycsv.h"
#include "store/history/historyreader.h"
#include "store/history/historyschema.h"

#include <QBuffer>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Checks round-trip spreads at three depths: the arithmetic and its encoding, the way from a run
// through raw rows into an hourly bucket, and a file at user_version 1 that gains them on opening.
// EchoOutcome builds what a run reports, RecordOf turns it into a record, HistoryWriter stores it
// and HistoryReader reads it back as series, sums or CSV. Times are fixed around H, so each write
// is also given its own present time, and that time decides which hours count as finished and are
// rolled.
constexpr qint64 Hour = 3600;
constexpr qint64 H = 1767261600; // 2026-01-01 10:00 UTC

bool Exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // The && stops at the first failure, so the SQL runs only on an opened file. One call takes a
    // whole script of statements, and a failure in any of them makes the result false.
    const bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
                      && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too: sqlite3_open can hand out a handle even when it fails, and closing a
    // null one does nothing.
    sqlite3_close(db);
    return done;
}

// A run's outcome as the engine reports it: `sent` echoes, these round trips answered.
RowOutcome EchoOutcome(qint64 t, int sent, QList<qint64> roundTripsUs)
{
    RowOutcome outcome;
    outcome.serverId = 1;
    outcome.name = QStringLiteral("server 1");
    outcome.address = QStringLiteral("127.0.0.1");
    outcome.port = 7001;
    outcome.time = QDateTime::fromSecsSinceEpoch(t);
    outcome.socket = SocketOutcome::Ok;
    // This fixed 3 is the socket_ms that the CSV checks below look for.
    outcome.socketMs = 3;
    outcome.echoesSent = sent;
    outcome.echoesReceived = int(roundTripsUs.size());
    // Sorted here so that a test may list round trips in any order; the spread and the median
    // below both need them ascending.
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    outcome.echoRoundTripsUs = roundTripsUs;
    // With no answer the run carries a status and no pingMs. Otherwise pingMs is the upper middle
    // value in milliseconds: of 1200, 1500, 2100 and 2600 µs, index 2 gives 2.1 ms.
    if (roundTripsUs.isEmpty())
        outcome.pingStatus = 11010;
    else
        outcome.pingMs = double(roundTripsUs[roundTripsUs.size() / 2]) / 1000.0;
    return outcome;
}

HistoryRecord RecordOf(const RowOutcome &outcome)
{
    return HistoryRecordOf(outcome, outcome.time);
}

class HistorySpreadTest : public ::testing::Test
{
protected:
    // Server 1 has to be in the list, because the history of servers missing from it is deleted.
    void SetUp() override { ASSERT_TRUE(WriteServerList(listPath, {1})); }

    // Opens a reader of its own at each call, so the text shows what has been committed by then.
    // The checks are EXPECT because gtest's ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    QString csv()
    {
        HistoryReader reader;
        EXPECT_TRUE(reader.open(path)) << reader.error().toStdString();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteHistoryCsv(reader, {}, out));
        return QString::fromUtf8(out.data());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
};

// The expected values read sent, received, minimum, lower quartile, median, upper quartile,
// maximum. With an odd count the middle value belongs to neither half: 10 to 50 leaves 10, 20 and
// 40, 50, hence 15 and 45.
TEST(EchoSpread, QuartilesAreTheMediansOfEachHalf)
{
    struct Case
    {
        QList<qint64> sorted;
        EchoSpread expected;
    };
    const Case cases[] = {
        {{10, 20, 30, 40, 50}, {5, 5, 10, 15, 30, 45, 50}},
        {{1, 2, 3, 4}, {5, 4, 1, 1, 2, 3, 4}}, // halves of two: means rounded down
        {{7}, {5, 1, 7, 7, 7, 7, 7}},
        {{}, {5, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Five are sent in each case whatever the list holds, so the received count must come from
        // the list's length.
        const EchoSpread spread = EchoSpreadOf(5, c.sorted);
        EXPECT_EQ(spread, c.expected) << c.sorted.size() << " round trips";
        EXPECT_EQ(DecodeEchoSpread(EncodeEchoSpread(spread)), spread);
    }
    // Three bytes are no whole spread, so decoding gives no value rather than a partly filled one.
    EXPECT_FALSE(DecodeEchoSpread(QByteArray("\x01\x02\x03", 3)));
    EXPECT_TRUE(EncodeEchoSpread(std::nullopt).isEmpty());
}

TEST_F(HistorySpreadTest, ARunOfFiveEchoesKeepsItsSpreadAndLossIntoTheBuckets)
{
    // 10:00 four of five answered, 10:30 all five, 10:45 none; written at 11:00:01 the
    // hour is rolled into its bucket.
    const HistoryBatch runs = {
        RecordOf(EchoOutcome(H, 5, {1200, 1500, 2100, 2600})),
        RecordOf(EchoOutcome(H + 1800, 5, {900, 1000, 1100, 1300, 9000})),
        RecordOf(EchoOutcome(H + 2700, 5, {})),
    };
    {
        // Written at 10:45:01, while the hour still runs, so the three results can be read singly
        // before they are rolled.
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(runs, H + 2701);
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    const HistoryCover raw = reader.series(1, H, H + Hour);
    ASSERT_EQ(raw.records.size(), 3u);
    const HistoryBucket &first = raw.records[0];
    ASSERT_TRUE(first.echoes);
    // The halves 1200, 1500 and 2100, 2600 give 1350 and 2350; the two middle values give 1800.
    EXPECT_EQ(*first.echoes, (EchoSpread{5, 4, 1200, 1350, 1800, 2350, 2600}));
    EXPECT_EQ(first.pinged, 5);
    EXPECT_EQ(first.lost, 1);
    // Milliseconds are rounded to the nearest: 1200 µs reads as 1 and 2600 µs as 3.
    EXPECT_EQ(first.pMin, 1);
    EXPECT_EQ(first.pMax, 3);
    // A run without any answer still has a spread, with zero received, and loses all five echoes.
    EXPECT_EQ(raw.records[2].lost, 5);
    EXPECT_EQ(raw.records[2].echoes->received, 0);
    // Loss is counted in echoes, not runs: 1 + 0 + 5 lost of 15 sent.
    EXPECT_NEAR(*raw.summary().echoLoss(), 100.0 * 6 / 15, 1e-9);

    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({RecordOf(EchoOutcome(H + Hour, 5, {1000, 1000, 1000, 1000, 1000}))},
                     H + Hour + 1);
    }
    // The same reader is opened again to read the file after the roll-up.
    ASSERT_TRUE(reader.open(path));
    const HistoryCover hour = reader.coarse(1, H, H + Hour);
    ASSERT_EQ(hour.records.size(), 1u);
    const HistoryBucket &bucket = hour.records[0];
    EXPECT_EQ(bucket.span, Hour);
    EXPECT_EQ(bucket.pinged, 15);
    EXPECT_EQ(bucket.lost, 6);
    // The medians 1800 and 1100 stand for 4 and 5 answers. The fifth of nine in order is 1100, and
    // by the same count the quartiles are 950 and 5150, all from the 10:30 run. The unanswered run
    // adds to sent but has no weight here.
    ASSERT_TRUE(bucket.echoes);
    // Min and max of all echoes; quartiles and median the runs' own, weighing 4 and 5.
    EXPECT_EQ(*bucket.echoes, (EchoSpread{15, 9, 900, 950, 1100, 5150, 9000}));
    EXPECT_NEAR(*hour.summary().echoLoss(), 40.0, 1e-9);
    // The export keeps its columns: a result with an answered echo says 0.
    EXPECT_TRUE(csv().contains(QStringLiteral(",ok,3,2,0\r\n"))) << csv().toStdString();
}

// A single echo has no spread to keep, so the echoes column stays NULL and the millisecond fields
// carry the result. One answered and one lost give a loss of 50 %.
TEST_F(HistorySpreadTest, RunsOfOneEchoReadAsBefore)
{
    RowOutcome answered = EchoOutcome(H, 1, {1400});
    RowOutcome lost = EchoOutcome(H + 30, 1, {});
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({RecordOf(answered), RecordOf(lost)}, H + 31);
    }
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw WHERE echoes IS NOT NULL"), 0);
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    const HistoryCover cover = reader.series(1, H, H + Hour);
    ASSERT_EQ(cover.records.size(), 2u);
    EXPECT_FALSE(cover.records[0].echoes);
    EXPECT_EQ(cover.records[0].pMin, 1);
    EXPECT_EQ(cover.records[0].pMax, 1);
    EXPECT_EQ(cover.records[1].lost, 1);
    EXPECT_EQ(cover.records[1].lostStatus, 11010);
    EXPECT_NEAR(*cover.summary().echoLoss(), 50.0, 1e-9);
    const QString text = csv();
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(HistoryCsvHeader) + QStringLiteral("\r\n")));
    // The answered echo of 1400 µs shows as 1 ms with status 0; the lost one leaves ping_ms empty
    // and shows its status instead.
    EXPECT_TRUE(text.contains(QStringLiteral(",ok,3,1,0\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(",ok,3,,11010\r\n"))) << text.toStdString();
}

TEST_F(HistorySpreadTest, FileOfThePreviousLayoutIsBroughtUpToDate)
{
    // The layout before echo spreads: results keyed by their write, one result and an
    // hourly bucket.
    ASSERT_TRUE(Exec(
        path,
        "CREATE TABLE server (id INTEGER PRIMARY KEY, name TEXT, address TEXT, port INTEGER);"
        "CREATE TABLE change (server INTEGER NOT NULL, t INTEGER NOT NULL, failing INTEGER NOT "
        "NULL, PRIMARY KEY (server, t)) WITHOUT ROWID;"
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);"
        "CREATE TABLE run (id INTEGER PRIMARY KEY, t_min INTEGER NOT NULL, t_max INTEGER NOT "
        "NULL);"
        "CREATE TABLE raw (run INTEGER NOT NULL, server INTEGER NOT NULL, seq INTEGER NOT NULL, "
        "t INTEGER NOT NULL, socket INTEGER NOT NULL, socket_ms INTEGER, ping_ms INTEGER, "
        "ping_status INTEGER, after_failure INTEGER NOT NULL, PRIMARY KEY (run, server, seq)) "
        "WITHOUT ROWID;"
        "CREATE TABLE bucket (span INTEGER NOT NULL, t INTEGER NOT NULL, server INTEGER NOT "
        "NULL, ok INTEGER NOT NULL, wrong INTEGER NOT NULL, error INTEGER NOT NULL, timeout "
        "INTEGER NOT NULL, skipped INTEGER NOT NULL, skipped_failed INTEGER NOT NULL, pinged "
        "INTEGER NOT NULL, lost INTEGER NOT NULL, lost_status INTEGER, s_min INTEGER, s_med "
        "INTEGER, s_max INTEGER, p_min INTEGER, p_med INTEGER, p_max INTEGER, t_first INTEGER "
        "NOT NULL, t_last INTEGER NOT NULL, PRIMARY KEY (span, t, server)) WITHOUT ROWID;"
        "PRAGMA journal_mode = WAL; PRAGMA user_version = 1;"
        "INSERT INTO server VALUES (1, 'one', '127.0.0.1', 7001);"
        "INSERT INTO run VALUES (1, 1767261700, 1767261700);"
        "INSERT INTO raw VALUES (1, 1, 0, 1767261700, 0, 5, 2, 0, 0);"
        "INSERT INTO bucket VALUES (3600, 1767258000, 1, 100, 0, 0, 0, 0, 0, 100, 4, 11010, "
        "1, 5, 9, 1, 1, 2, 1767258000, 1767261599);"
        "INSERT INTO meta VALUES ('hour', 1767261600), ('day', 1767225600);"));
    // Makes sure the file really starts at the older version, or the upgrade below would prove
    // nothing.
    EXPECT_EQ(CountRows(path, "PRAGMA user_version"), 1);
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        // At 10:02:21 the hour is unfinished, so the old result and the new one both stay single
        // and are read side by side.
        writer.write({RecordOf(EchoOutcome(1767261740, 5, {1000, 1100, 1200, 1300}))}, 1767261741);
    }
    EXPECT_EQ(CountRows(path, "PRAGMA user_version"), HistorySchemaVersion());
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    const HistoryCover recent = reader.series(1, 1767261600, 1767261800);
    ASSERT_EQ(recent.records.size(), 2u);
    // The upgraded row gets no invented spread: it keeps its 2 ms and counts as one echo.
    EXPECT_FALSE(recent.records[0].echoes);
    EXPECT_EQ(recent.records[0].pMed, 2);
    EXPECT_EQ(recent.records[0].pinged, 1);
    ASSERT_TRUE(recent.records[1].echoes);
    EXPECT_EQ(recent.records[1].lost, 1);
    // The hour before H was already a bucket in the old file; its 100 echoes and 4 losses must
    // survive the upgrade, again without a spread.
    const HistoryCover before = reader.coarse(1, 1767258000, 1767261600);
    ASSERT_EQ(before.records.size(), 1u);
    EXPECT_FALSE(before.records[0].echoes);
    EXPECT_EQ(before.records[0].pinged, 100);
    EXPECT_EQ(before.records[0].lost, 4);
}

} // namespace
