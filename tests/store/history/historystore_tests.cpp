// The history file as the store writes it: results of runs read back, hours and days
// rolled into buckets and expired, and files that are damaged, locked or cannot be
// opened, which never stop the runs.

#include "historyfiles.h"
#include "store/history/historycsv.h"
#include "store/history/historyreader.h"
#include "store/history/historystore.h"
#include "table/isotime.h"

#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Exercises the history file from two sides. Tests of HistoryStore report runs as the program
// does, wait for the history thread and then look at the file or at the store's signals. Tests of
// HistoryWriter pass records directly, often with a fixed present time, so that the hours and days
// that get rolled or expired do not depend on the clock. Results are read back through
// HistoryReader or counted with plain SQL. Each test works in a temporary folder with its own
// server list, because servers missing from the list lose their history.
constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

// How many of this process's open files are the file at `path` (Linux).
int OpenFiles(const QString &path)
{
    std::error_code error;
    // The links in /proc/self/fd name resolved paths, so the path is resolved as well; a temporary
    // folder reached through a link would not match otherwise. The file has to exist for this.
    const auto file = std::filesystem::canonical(path.toStdString(), error);
    int count = 0;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // Another thread may close a descriptor between the listing and this read. The error code
        // keeps that from throwing, and two handles on one file count as two.
        std::error_code unreadable;
        count += std::filesystem::read_symlink(fd.path(), unreadable) == file;
    }
    return count;
}

class HistoryFileTest : public ::testing::Test
{
protected:
    // The members below are initialised before this body runs, so listPath is ready. Servers 1 to
    // 3 are listed so that their results are kept.
    HistoryFileTest() { WriteServerList(listPath, {1, 2, 3}); }

    RowOutcome outcome(int server, SocketOutcome socket, std::optional<int> socketMs,
                       std::optional<double> pingMs, const QDateTime &time)
    {
        RowOutcome o;
        o.serverId = server;
        o.name = QStringLiteral("name %1").arg(server);
        o.address = QStringLiteral("127.0.0.1");
        o.port = 8000 + server;
        o.time = time;
        o.runStart = time;
        o.socket = socket;
        o.socketMs = socketMs;
        o.pingMs = pingMs;
        // The test is whether a time is present, not whether it is above zero: a ping of 0.0 ms is
        // an answer with status 0, and a missing one is a loss with status 11010.
        o.pingStatus = pingMs ? 0 : 11010;
        return o;
    }

    // A store over the file, which it must set aside at its first run: the name the file
    // was given (empty, with a failure, when it was not set aside as one file).
    QString setAsideAtFirstRun(HistoryStore &store)
    {
        // The spy is attached before the run, since the store sets the file aside during it and an
        // earlier signal would be missed.
        QSignalSpy setAside(&store, &HistoryStore::fileSetAside);
        run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, QDateTime::currentDateTime())});
        if (setAside.count() != 1) {
            // A non-fatal failure and an empty name, because gtest's ASSERT cannot leave a
            // function that returns a value. Callers assert that the name is not empty.
            ADD_FAILURE() << "set aside " << setAside.count() << " times";
            return {};
        }
        const QString newName = setAside[0][0].toString();
        EXPECT_TRUE(newName.startsWith(path + QStringLiteral(".damaged-")))
            << newName.toStdString();
        EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 1); // the new file has the run
        return newName;
    }

    // One run of the store over these outcomes, written before it returns.
    void run(HistoryStore &store, const std::vector<RowOutcome> &outcomes)
    {
        const QDateTime start = QDateTime::currentDateTime();
        // The order is that of a real run: start, outcomes, finish. The wait that follows lets a
        // caller count rows in the file right after run() returns.
        store.runStarted(start, int(outcomes.size()));
        for (const RowOutcome &o : outcomes)
            store.rowOutcome(o);
        store.runFinished(start, 0.0, int(outcomes.size()));
        store.waitUntilWritten();
        QCoreApplication::processEvents(); // the store's signals from the history thread
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
};

TEST_F(HistoryFileTest, RunsAreReadBackAsTheyWereReported)
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        // The inner scope ends the store, and with it its writing, before the reader opens the
        // file.
        HistoryStore store(path, listPath, HistoryRetention{});
        // A ping of 0.0 ms has to come back as 0 and not as a lost echo.
        run(store, {outcome(1, SocketOutcome::Ok, 12, 0.0, now.addSecs(-20)),
                    outcome(2, SocketOutcome::Error, std::nullopt, 3.0, now.addSecs(-20))});
        RowOutcome unsent = outcome(1, SocketOutcome::NotProbed, std::nullopt, std::nullopt, now);
        // Without this flag a missing ping time means a lost echo, as for server 2 in the same
        // run. With it no echo counts as sent, so pinged is 0 and nothing is lost.
        unsent.pingSent = false;
        run(store, {unsent, outcome(2, SocketOutcome::Timeout, std::nullopt, std::nullopt, now)});
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    // The end of a range is exclusive, so one second is added to take in the result stamped now.
    const auto first = reader.series(1, 0, now.toSecsSinceEpoch() + 1).records;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].t, now.addSecs(-20).toSecsSinceEpoch());
    EXPECT_EQ(first[0].ok, 1);
    EXPECT_EQ(first[0].sMed, 12);
    EXPECT_EQ(first[0].pMed, 0);
    EXPECT_EQ(first[0].pinged, 1);
    EXPECT_EQ(first[1].skipped, 1);
    EXPECT_EQ(first[1].pinged, 0); // no echo was sent
    const auto second = reader.series(2, 0, now.toSecsSinceEpoch() + 1).records;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].error, 1);
    EXPECT_EQ(second[1].timeout, 1);
    EXPECT_EQ(second[1].lost, 1);
    EXPECT_EQ(second[1].lostStatus, 11010);
    const auto server = reader.server(2);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->name, QStringLiteral("name 2"));
    EXPECT_EQ(server->port, 8002);
}

// Four runs are written, but two of them are marked as the monitor's own outage. What remains is
// one correct reply and one error: 2 probed, 2 runs, 50 %. The outage runs follow a real failure
// on purpose, since a run skipped after a failure would count as failed.
TEST_F(HistoryFileTest, RunsBehindTheMonitorsOwnOutageAreLeftOutOfAvailability)
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        HistoryStore store(path, listPath, HistoryRetention{});
        run(store, {outcome(1, SocketOutcome::Ok, 12, 1.0, now.addSecs(-30))});
        // A failure of the server's own, then the monitor's network goes for two runs.
        run(store, {outcome(1, SocketOutcome::Error, 3, 1.0, now.addSecs(-25))});
        for (const int ago : {20, 15}) {
            RowOutcome behind =
                outcome(1, SocketOutcome::Error, 3, std::nullopt, now.addSecs(-ago));
            // The flag alone sets these results apart; socket result and time look like the
            // server's own failure before them.
            behind.ownOutage = true;
            run(store, {behind});
        }
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    HistorySummary sum;
    // The parts are summed rather than counted, so the totals hold whether the results are still
    // single or an hour has just ended and been rolled.
    for (const HistoryBucket &part : reader.coarse(1, 0, now.toSecsSinceEpoch() + 1).records)
        sum.add(part);
    EXPECT_EQ(sum.probed, 2);
    EXPECT_EQ(sum.runs, 2) << "runs behind the outage are not failures after the failure";
    EXPECT_EQ(sum.availability(), 50.0);
    EXPECT_EQ(sum.pinged, 2) << "the echoes lost behind the outage are not counted";
}

TEST_F(HistoryFileTest, CsvHasOneQuotedLinePerResult)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 30;
    HistoryRecord odd = Result(1, t, SocketOutcome::WrongReply, 7, std::nullopt, 11010);
    // The name holds a quote, a comma and a line break, the three things that force quoting. The
    // quotes are doubled, and the bare newline stays inside the field while the lines themselves
    // end in CR LF.
    odd.name = QStringLiteral("a \"b\", c\nd");
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({odd, Result(2, t, SocketOutcome::Ok, 3, 1)});
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteHistoryCsv(reader, {}, out));
    // The file shows local time, so the expected text is built with the same formatter and holds
    // in any time zone.
    const QString time = IsoTime::formatLocal(t);
    EXPECT_EQ(
        QString::fromUtf8(out.data()),
        QStringLiteral("time,server_id,name,address,port,socket_result,socket_ms,ping_ms,"
                       "ping_status\r\n")
            + time
            + QStringLiteral(",1,\"a \"\"b\"\", c\nd\",127.0.0.1,7001,wrong_reply,7,,11010\r\n")
            + time + QStringLiteral(",2,server 2,127.0.0.2,7002,ok,3,1,0\r\n"));

    QBuffer one;
    one.open(QIODevice::WriteOnly);
    HistoryCsvFilter filter;
    filter.server = 2;
    ASSERT_TRUE(WriteHistoryCsv(reader, filter, one));
    // Two newlines are the header and one result. Counting them works for server 2 because its
    // name has no line break, unlike that of server 1.
    EXPECT_EQ(one.data().count('\n'), 2);
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    // The start of a range is inclusive, so one second past the result shuts it out. An export
    // with nothing to show still succeeds.
    filter.from = t + 1;
    ASSERT_TRUE(WriteHistoryCsv(reader, filter, none));
    EXPECT_EQ(none.data().count('\n'), 1); // the header alone
}

TEST(HistoryCsvTest, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const struct
    {
        QString text, field;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("服务器 一"), QStringLiteral("服务器 一")},
    };
    // A comma, a quote or a line break brings quotes; an empty field and Chinese text stay bare.
    for (const auto &c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text.toStdString();
}

// Takes results of three ages through one write. The hour three days ago is past both limits and
// ends up only in its day, the last finished hour has a bucket and still its result, and the
// current hour has just its result.
TEST_F(HistoryFileTest, FinishedHoursAndDaysRollIntoBucketsAndExpire)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Days are cut in UTC, from the epoch, the way the buckets are; local midnight would give
    // other edges.
    const qint64 today = now - now % Day;
    const qint64 old = today - 3 * Day + 10 * Hour; // an hour three days ago
    const qint64 recent = now - now % Hour - Hour;  // the last finished hour
    HistoryBatch batch;
    // The 100 is there to tell a median from a mean: the median of these is 3, the mean 22.
    const qint64 socketMs[] = {1, 2, 3, 4, 100};
    for (int k = 0; k < 5; ++k)
        batch.push_back(Result(1, old + 60 * k, SocketOutcome::Ok, socketMs[k], 10 + k));
    // An error without a socket time adds to the error count but not to the socket median. Its
    // lost echo makes 6 sent and 1 lost.
    batch.push_back(Result(1, old + 600, SocketOutcome::Error, std::nullopt, std::nullopt, 11010));
    batch.push_back(Result(1, recent + 5, SocketOutcome::WrongReply, 9, 1));
    batch.push_back(Result(1, now - 1, SocketOutcome::Ok, 8, 2));

    HistoryRetention retention;
    // Both limits are short, so that a result three days old passes them in a single write.
    retention.rawHours = 2;
    retention.hourlyDays = 2;
    {
        HistoryWriter writer(path, listPath, retention);
        ASSERT_TRUE(writer.open());
        writer.write(batch); // rolls and expires as of now
    }

    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    const auto series = reader.series(1, 0, now + 1).records;
    // The old hour survives only in its day; the last finished hour and the current one
    // are still raw.
    ASSERT_EQ(series.size(), 3u);
    const HistoryBucket &day = series[0];
    EXPECT_EQ(day.t, old - 10 * Hour);
    EXPECT_EQ(day.span, Day);
    EXPECT_EQ(day.ok, 5);
    EXPECT_EQ(day.error, 1);
    EXPECT_EQ(day.sMin, 1);
    EXPECT_EQ(day.sMed, 3);
    EXPECT_EQ(day.sMax, 100);
    EXPECT_EQ(day.pMed, 12);
    EXPECT_EQ(day.pinged, 6);
    EXPECT_EQ(day.lost, 1);
    EXPECT_EQ(series[1].t, recent + 5);
    // A span of 0 marks a single result, as opposed to a bucket of an hour or a day.
    EXPECT_EQ(series[1].span, 0);
    EXPECT_EQ(series[2].t, now - 1);

    // Sums over the range take the hourly bucket of the finished hour.
    const auto coarse = reader.coarse(1, recent, now + 1).records;
    // The finished hour comes as its bucket and not a second time as the result that is still
    // kept; the other record is the current hour's result.
    ASSERT_EQ(coarse.size(), 2u);
    EXPECT_EQ(coarse[0].span, Hour);
    EXPECT_EQ(coarse[0].wrong, 1);
    // strftime gives text, and the subtraction turns it into a number that can be compared with t.
    // The third hour leaves room for the part of the current hour that has passed, beyond the two
    // kept.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw WHERE t < strftime('%s','now') - 3 * 3600"),
              0);
}

TEST_F(HistoryFileTest, ResultReportedLateForARolledHourIsRolledIntoIt)
{
    // A run's last outcome comes with the next run, after its hour (and day) was rolled.
    constexpr qint64 d = 1767225600; // 2026-01-01 00:00 UTC
    // The late result is 5 s before h. With h at midnight it belongs to an hour and a day that are
    // both finished; with h at 10:00 only its hour is finished.
    const struct
    {
        const char *late;
        qint64 h; // the start of the hour after the late result's
    } cases[] = {
        {"in the last hour of a day", d},
        {"inside a day", d + 10 * Hour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.late);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("History.db"));
        const qint64 h = c.h;
        // Reads one bucket's count of correct replies. Only server 1 has results here, so span and
        // start pick a single row.
        const auto okCount = [&](qint64 span, qint64 t) {
            const QByteArray sql = "SELECT ok FROM bucket WHERE span = " + QByteArray::number(span)
                                   + " AND t = " + QByteArray::number(t);
            return CountRows(file, sql.constData());
        };
        {
            HistoryWriter writer(file, listPath, HistoryRetention{});
            ASSERT_TRUE(writer.open());
            // Written 11 s into the hour, so nothing is rolled yet; the next write, 1 s after the
            // hour, rolls both results.
            writer.write({Result(1, h - Hour + 10, SocketOutcome::Ok, 5, 1)}, h - Hour + 11);
            writer.write({Result(1, h - 10, SocketOutcome::Ok, 5, 1)}, h + 1); // rolls the hour
            ASSERT_EQ(okCount(Hour, h - Hour), 2);
            // A late result and a timely one arrive together, as when the last outcome of a run
            // comes with the next. The finished bucket has to grow from 2 to 3, not be left alone
            // or replaced by the late result.
            writer.write({Result(1, h - 5, SocketOutcome::Ok, 5, 1),
                          Result(1, h + 20, SocketOutcome::Ok, 5, 1)},
                         h + 30);
        }
        EXPECT_EQ(okCount(Hour, h - Hour), 3);
        // Only the midnight case has a finished day to check; the other day is still running.
        if (h % Day == 0) {
            EXPECT_EQ(okCount(Day, h - Day), 3);
        }
        HistoryReader reader;
        ASSERT_TRUE(reader.open(file));
        HistorySummary sum;
        for (const HistoryBucket &part : reader.coarse(1, h - Hour, h).records)
            sum.add(part);
        // Read as a range, the hour must also give 3, so the late result is neither missing nor
        // counted twice.
        EXPECT_EQ(sum.probed, 3);
    }
}

TEST_F(HistoryFileTest, SumsOfARangeCountEachResultInItOnce)
{
    // Fixed times: the hours `a` and `b` are rolled into hourly buckets (their results
    // still kept), the hour `h` is not rolled yet.
    constexpr qint64 h = 1767261600; // 2026-01-01 10:00 UTC
    constexpr qint64 a = h - 2 * Hour, b = h - Hour;
    const HistoryBatch batch{
        Result(1, a + 600, SocketOutcome::Ok, 5, 1),
        Result(1, a + 2400, SocketOutcome::Timeout, std::nullopt, std::nullopt, 11010),
        Result(1, b + 300, SocketOutcome::Ok, 5, 1),
        Result(1, b + 1200, SocketOutcome::WrongReply, 5, 1),
        Result(1, b + 2400, SocketOutcome::Ok, 5, 1),
        Result(1, b + 3000, SocketOutcome::Error, std::nullopt, std::nullopt, 11010),
        Result(1, h + 100, SocketOutcome::Ok, 5, 1),
        Result(1, h + 200, SocketOutcome::Timeout, std::nullopt, std::nullopt, 11010),
    };
    constexpr qint64 now = h + 300;
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch, now);
    }
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"), 2);
    // All eight results are kept beside the two buckets. A sum that took both would count six of
    // them twice, and that overlap is what the cases below probe.
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 8);

    // A bucket is usable only when the range covers its whole hour. From a + 1800 the first hour
    // gives its one later result, the second its bucket of 4 and the last its 2 single results: 7
    // probed. A wrong reply is probed but not ok, and its echo was answered.
    const struct
    {
        const char *range;
        qint64 from;
        int probed, ok, pinged, lost;
        int hourly; // hourly buckets among the records summed
    } cases[] = {
        {"inside a rolled hour", b + 1800, 4, 2, 4, 2, 0},
        {"inside a rolled hour, on a result", b + 1200, 5, 2, 5, 2, 0},
        {"inside a rolled hour before a whole one", a + 1800, 7, 3, 7, 3, 1},
        {"on the boundary of a rolled hour", b, 6, 3, 6, 2, 1},
        {"on the boundary of the first hour", a, 8, 4, 8, 3, 2},
        {"inside the hour not rolled yet", h + 150, 1, 0, 1, 1, 0},
        {"on the boundary of the hour not rolled yet", h, 2, 1, 2, 1, 0},
    };
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        HistorySummary sum;
        int hourly = 0;
        for (const HistoryBucket &part : reader.coarse(1, c.from, now + 1).records) {
            EXPECT_GE(part.t, c.from); // nothing from before the range
            sum.add(part);
            hourly += part.span == Hour;
        }
        EXPECT_EQ(sum.probed, c.probed);
        EXPECT_EQ(sum.ok, c.ok);
        EXPECT_EQ(sum.pinged, c.pinged);
        EXPECT_EQ(sum.lost, c.lost);
        // The totals alone could come from single results throughout; this checks that whole hours
        // really were read from their buckets.
        EXPECT_EQ(hourly, c.hourly);
        EXPECT_EQ(sum.availability(), 100.0 * c.ok / c.probed);
        EXPECT_EQ(sum.echoLoss(), 100.0 * c.lost / c.pinged);
    }
}

TEST_F(HistoryFileTest, MediansOverBucketsAndResultsWeighEveryResult)
{
    // The hour before `h` is rolled into an hourly bucket, the hour `h` is not rolled yet:
    // the sums of a range over both merge a bucket with single results.
    constexpr qint64 h = 1767261600; // 2026-01-01 10:00 UTC
    constexpr qint64 now = h + 600;
    // In the first case ten results of 500 ms lie in one bucket beside three single ones of 10 ms.
    // Weighed by results, the median is the seventh of 13, 500; counting each record once would
    // give 10. The second case turns this round, and the third has no bucket.
    const struct
    {
        const char *history;
        qint64 rolledMs;     // ten results in the rolled hour, when not 0
        qint64 recentMs;     // three results of the hour not rolled yet
        qint64 alsoRecentMs; // four more of the hour not rolled yet, when not 0
    } cases[] = {
        {"slow, then fast", 500, 10, 0},
        {"fast, then slow", 10, 500, 0},
        {"all results single", 0, 10, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.history);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("History.db"));
        HistoryBatch batch;
        std::vector<qint64> socket, ping;
        // Fills the batch and the plain lists of expected values together. The ping is 1 ms longer
        // than the socket time, so a mix-up of the two would show.
        const auto add = [&](qint64 t, qint64 ms) {
            batch.push_back(Result(1, t, SocketOutcome::Ok, ms, ms + 1));
            socket.push_back(ms);
            ping.push_back(ms + 1);
        };
        // A value of 0 skips the group altogether, which is how the last case gets no rolled hour.
        for (int k = 0; c.rolledMs && k < 10; ++k)
            add(h - Hour + 60 * k, c.rolledMs);
        for (int k = 0; k < 3; ++k)
            add(h + 10 * k, c.recentMs);
        for (int k = 0; c.alsoRecentMs && k < 4; ++k)
            add(h + 100 + 10 * k, c.alsoRecentMs);
        {
            HistoryWriter writer(file, listPath, HistoryRetention{});
            ASSERT_TRUE(writer.open());
            writer.write(batch, now);
        }
        HistoryReader reader;
        ASSERT_TRUE(reader.open(file));
        // Merges the records as a sum over the range does, buckets and single results alike;
        // finish() then gives the medians.
        BucketBuilder all;
        int hourly = 0;
        for (const HistoryBucket &part : reader.coarse(1, h - Hour, now).records) {
            all.add(part);
            hourly += part.span == Hour;
        }
        EXPECT_EQ(hourly, c.rolledMs ? 1 : 0);
        // Each bucket holds one time only, so its median stands exactly for its results.
        const auto median = [](std::vector<qint64> values) {
            // The list is a copy, so sorting it leaves the caller's alone. The cases have 13 or 7
            // values, both odd, so the middle one is unambiguous.
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const HistoryBucket total = all.finish();
        EXPECT_EQ(total.sMed, median(socket));
        EXPECT_EQ(total.pMed, median(ping));
    }
}

TEST_F(HistoryFileTest, BucketsCutByARangeCountWholeAndWidenThePeriodCovered)
{
    // Fixed times around the day `d0` (UTC days, as the buckets): its results are kept
    // from 08:00 on, hours are rolled up to 10:00, days up to `d0`, and hourly buckets
    // are kept from two days before it. Each hour listed holds a correct reply at :15
    // and a time-out at :45.
    constexpr qint64 d0 = 1767225600; // 2026-01-01 00:00 UTC
    constexpr qint64 Minute = 60;
    // Days count from d0 and may be negative: at(-4, 6) is 06:00 UTC four days before it.
    const auto at = [](int day, int hour, int minute = 0) {
        return d0 + day * Day + hour * Hour + minute * Minute;
    };
    const std::pair<int, int> hours[] = {{-4, 6},  {-4, 18}, {-3, 6},  {-3, 18}, {-2, 6},
                                         {-2, 18}, {-1, 6},  {-1, 18}, {-1, 23}, {0, 6},
                                         {0, 7},   {0, 8},   {0, 9},   {0, 10}};
    HistoryBatch batch;
    for (const auto &[day, hour] : hours) {
        batch.push_back(Result(1, at(day, hour, 15), SocketOutcome::Ok, 5, 1));
        batch.push_back(Result(1, at(day, hour, 45), SocketOutcome::Timeout, std::nullopt,
                               std::nullopt, 11010));
    }
    HistoryRetention retention;
    // At 10:50 the running hour began at 10:00, so two hours of results reach back to 08:00. The
    // hours before that remain as buckets only.
    retention.rawHours = 2;
    retention.hourlyDays = 2;
    {
        HistoryWriter writer(path, listPath, retention);
        ASSERT_TRUE(writer.open());
        writer.write(batch, at(0, 10, 50));
    }
    // These counts fix the layout the cases rely on: three hours of two results, hourly buckets
    // for two hours of day -2, three of day -1 and four of day 0, and one bucket for each of the
    // four earlier days.
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 6); // 08:00 to 10:50
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"), 9);
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 86400"), 4);

    // coveredFrom and coveredTo are the asked range, widened where an end falls in a bucket whose
    // results are gone. From day -3 12:00 to day -2 06:30 takes a whole day of 4 and a whole hour
    // of 2, so the period runs from day -3 00:00 to day -2 07:00. Where results are kept, the end
    // stays as asked: 08:30 takes the one at 08:15 and leaves the one at 08:45.
    const struct
    {
        const char *range;
        qint64 from, to;
        int probed;
        qint64 coveredFrom, coveredTo;
    } cases[] = {
        {"on the edges of a day kept only as a daily bucket", at(-4, 0), at(-3, 0), 4, at(-4, 0),
         at(-3, 0)},
        {"ending inside a day kept only as a daily bucket", at(-4, 0), at(-4, 12), 4, at(-4, 0),
         at(-3, 0)},
        {"starting inside a day kept only as a daily bucket", at(-4, 12), at(-3, 0), 4, at(-4, 0),
         at(-3, 0)},
        {"inside one daily bucket", at(-4, 5), at(-4, 7), 4, at(-4, 0), at(-3, 0)},
        {"on the seam of daily and hourly buckets", at(-3, 0), at(-2, 12), 6, at(-3, 0),
         at(-2, 12)},
        {"across that seam, both ends inside buckets", at(-3, 12), at(-2, 6, 30), 6, at(-3, 0),
         at(-2, 7)},
        {"ending inside an hour kept only as a bucket", at(-2, 0), at(-2, 6, 30), 2, at(-2, 0),
         at(-2, 7)},
        {"starting inside an hour kept only as a bucket", at(-2, 6, 30), at(-1, 0), 4, at(-2, 6),
         at(-1, 0)},
        {"inside one hourly bucket", at(-2, 6, 20), at(-2, 6, 40), 2, at(-2, 6), at(-2, 7)},
        {"inside an hour without results", at(-2, 3, 30), at(-2, 4, 30), 0, at(-2, 3, 30),
         at(-2, 4, 30)},
        {"starting inside an hour whose results are gone, before the kept ones", at(0, 7, 30),
         at(0, 9), 4, at(0, 7), at(0, 9)},
        {"ending inside the first hour whose results are kept", at(0, 6), at(0, 8, 30), 5, at(0, 6),
         at(0, 8, 30)},
        {"inside an hour rolled with its results kept", at(0, 9, 10), at(0, 9, 20), 1, at(0, 9, 10),
         at(0, 9, 20)},
        {"ending inside the hour not rolled yet", at(0, 9), at(0, 10, 30), 3, at(0, 9),
         at(0, 10, 30)},
        {"across every seam, both ends inside buckets", at(-4, 12), at(0, 8, 30), 23, at(-4, 0),
         at(0, 8, 30)},
        {"before every record", at(-9, 12), at(-8, 12), 0, at(-9, 12), at(-8, 12)},
    };
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    for (const auto &c : cases) {
        // The chart's series and the sums read different records; both count the same.
        for (const auto &[kind, cover] : {std::pair{"series", reader.series(1, c.from, c.to)},
                                          std::pair{"sums", reader.coarse(1, c.from, c.to)}}) {
            SCOPED_TRACE(std::string(c.range) + ", " + kind);
            HistorySummary sum;
            for (const HistoryBucket &part : cover.records) {
                EXPECT_GE(part.t, cover.period.from);
                // A single result has span 0 and still takes up its own second, since the end of
                // the period is exclusive.
                EXPECT_LE(part.t + std::max<qint64>(part.span, 1), cover.period.to);
                sum.add(part);
            }
            EXPECT_EQ(sum.probed, c.probed);
            // In each hour the correct reply comes first. Whole hours are half ok, and a cut that
            // leaves an odd number has lost a time-out, so the extra one is ok: 23 probed gives
            // 12.
            EXPECT_EQ(sum.ok, c.probed / 2 + c.probed % 2);
            EXPECT_EQ(cover.period.from, c.coveredFrom);
            EXPECT_EQ(cover.period.to, c.coveredTo);
        }
    }
}

TEST_F(HistoryFileTest, ChangesBetweenHealthyAndFailingAreKept)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 100;
    HistoryBatch batch;
    const bool failing[] = {false, false, true, true, false};
    for (int k = 0; k < 5; ++k) {
        batch.push_back(Result(1, t + k, SocketOutcome::Ok, 1, 1));
        // The flag is set by hand while each socket result stays Ok, so the changes must come from
        // the flag and not from the outcome.
        batch.back().failing = failing[k];
    }
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path));
    // The range starts after the first result, whose state still holds there, so that state is
    // returned as well. Results that repeat the state before them, at t + 1 and t + 3, leave no
    // entry.
    const auto changes = reader.changes(1, t + 1, t + 10);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FALSE(changes[0].failing); // the state in force at the start
    EXPECT_EQ(changes[1].t, t + 2);
    EXPECT_TRUE(changes[1].failing);
    EXPECT_EQ(changes[2].t, t + 4);
    EXPECT_FALSE(changes[2].failing);
}

TEST_F(HistoryFileTest, ResultsCollectedAtExitAreWrittenWhileTheThreadIsBusy)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Declared outside the store's scope, so the list stays locked while the store is being
    // destroyed.
    sqlite3 *holder = nullptr;
    {
        HistoryStore store(path, listPath, HistoryRetention{});
        run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, now.addSecs(-30))});
        // Another program holds the server list: the check of deleted servers waits for
        // it, so the history thread is busy when the store goes.
        ASSERT_EQ(sqlite3_open(listPath.toUtf8().constData(), &holder), SQLITE_OK);
        // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, so it is in
        // place before the store is told to look at the list.
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        store.serverListChanged();
        // Once the history thread has the list open it is inside that check, waiting.
        const QDeadlineTimer bound(30000);
        // The holder's handle is the first and the history thread's the second. The time limit
        // keeps a thread that does not get there from hanging the test; the check after the loop
        // then fails it.
        while (OpenFiles(listPath) < 2 && !bound.hasExpired())
            QThread::yieldCurrentThread();
        ASSERT_EQ(OpenFiles(listPath), 2);
        // No runFinished follows, so this outcome is merely collected when the store goes. Its
        // destructor has to see it written although the thread is still waiting.
        store.rowOutcome(outcome(1, SocketOutcome::Ok, 1, 1.0, now));
    }
    sqlite3_close(holder);
    // One row is from the finished run, the other from the outcome handed over at exit.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 2);
}

TEST_F(HistoryFileTest, DeletedServersLoseTheirHistory)
{
    const QDateTime now = QDateTime::currentDateTime();
    HistoryStore store(path, listPath, HistoryRetention{});
    std::vector<RowOutcome> outcomes;
    for (int server : {1, 2, 3})
        outcomes.push_back(outcome(server, SocketOutcome::Ok, 1, 1.0, now));
    run(store, outcomes);
    // Shows that server 2 had history to lose; zero rows afterwards would mean little otherwise.
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM raw WHERE server = 2"), 1);

    ASSERT_TRUE(WriteServerList(listPath, {1, 3}));
    store.serverListChanged();
    store.waitUntilWritten();
    for (const char *table : {"SELECT count(*) FROM raw WHERE server = 2",
                              "SELECT count(*) FROM change WHERE server = 2",
                              "SELECT count(*) FROM server WHERE id = 2"})
        EXPECT_EQ(CountRows(path, table), 0) << table;
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 2);

    // A server list that cannot be read deletes nothing.
    QFile::remove(listPath);
    store.serverListChanged();
    store.waitUntilWritten();
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM server"), 2);
}

TEST_F(HistoryFileTest, DamagedFileIsSetAsideAndStartedAnew)
{
    // Two pages' worth of bytes that do not begin with SQLite's header, so the file is no database
    // at all.
    const QByteArray garbage(8192, 'x');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    HistoryStore store(path, listPath, HistoryRetention{});
    const QString newName = setAsideAtFirstRun(store);
    ASSERT_FALSE(newName.isEmpty());
    QFile kept(newName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old file must be the same byte for byte: it is renamed, neither repaired nor emptied. As
    // a new file takes its place, no problem remains to report.
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_TRUE(store.problem().isEmpty());
}

TEST_F(HistoryFileTest, AnotherProgramsFileOfThatNameIsSetAsideIntact)
{
    // A browser's database, say, whose table "meta" shares a name with ours.
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT); "
                               "CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT); "
                               "INSERT INTO meta VALUES ('version', '7'); "
                               "INSERT INTO urls (url) VALUES ('http://a'), ('http://b')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    HistoryStore store(path, listPath, HistoryRetention{});
    const QString newName = setAsideAtFirstRun(store);
    ASSERT_FALSE(newName.isEmpty());
    EXPECT_EQ(CountRows(newName, "SELECT count(*) FROM urls"), 2);
    EXPECT_EQ(CountRows(newName, "SELECT count(*) FROM meta WHERE value = '7'"), 1);
    // The three entries are the two tables and the index SQLite makes for a TEXT primary key; an
    // INTEGER primary key needs none. More would mean that our own tables had been added to the
    // file before it was set aside.
    EXPECT_EQ(CountRows(newName, "SELECT count(*) FROM sqlite_master"), 3); // and its index
}

TEST_F(HistoryFileTest, DamageThatNoWriteTouchesIsFoundAtStart)
{
    // Damage in the buckets, which no run writes: the check of every page at start finds
    // it, before a roll-up would.
    constexpr qint64 h = 1767261600; // 2026-01-01 10:00 UTC
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        // The result's hour is already over at h + 60, so this one write leaves both a raw row and
        // a bucket. The page to damage exists from then on.
        writer.write({Result(1, h - Hour + 60, SocketOutcome::Ok, 5, 1)}, h + 60);
    }
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket"), 1);
    ASSERT_TRUE(DamageTablePage(path, "bucket"));

    HistoryWriter writer(path, listPath, HistoryRetention{});
    // Attached before open(), because the check of the pages happens there and its signal would be
    // gone afterwards.
    QSignalSpy setAside(&writer, &HistoryWriter::setAside);
    QSignalSpy failed(&writer, &HistoryWriter::failed);
    // Opening succeeds in spite of the damage: the writer goes on with a new file, so this is not
    // a failure.
    ASSERT_TRUE(writer.open());
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    const QString newName = setAside[0][0].toString();
    EXPECT_TRUE(newName.startsWith(path + QStringLiteral(".damaged-")));
    EXPECT_EQ(CountRows(newName, "SELECT count(*) FROM raw"), 1); // kept as it was
    writer.write({Result(1, h + 60, SocketOutcome::Ok, 5, 1)}, h + 61);
    // The new file starts empty; the earlier result stays in the one set aside and is not carried
    // over.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 1);
    EXPECT_EQ(setAside.count(), 1);
}

TEST_F(HistoryFileTest, FileDamagedWhereTheRollUpReadsIsSetAsideOnce)
{
    // Damaged while the writer has it open (after its check at start): the roll-up of the
    // next finished hour fails on the buckets, and the check that follows sets it aside.
    constexpr qint64 h = 1767261600; // 2026-01-01 10:00 UTC
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({Result(1, h - Hour + 60, SocketOutcome::Ok, 5, 1)}, h + 60);
    }
    HistoryWriter writer(path, listPath, HistoryRetention{});
    QSignalSpy setAside(&writer, &HistoryWriter::setAside);
    QSignalSpy failed(&writer, &HistoryWriter::failed);
    QSignalSpy recovered(&writer, &HistoryWriter::recovered);
    ASSERT_TRUE(writer.open());
    // Damaging the file after open() is the point: the check at start has passed, so only the
    // roll-up can come upon it.
    ASSERT_TRUE(DamageTablePage(path, "bucket"));
    {
        // Another connection's write makes the writer drop the pages it holds in memory.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "INSERT INTO server (id) VALUES (99)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    // The first of the three writes comes 1 s after the hour h has ended and sets off the roll-up.
    // The other two show that the new file is not set aside in turn.
    for (int k = 0; k < 3; ++k)
        writer.write({Result(1, h + Hour + 60 * k, SocketOutcome::Ok, 5, 1)},
                     h + Hour + 60 * k + 1);
    // Should the count be wrong, the first reported failure is printed as the likely reason.
    ASSERT_EQ(setAside.count(), 1)
        << (failed.isEmpty() ? std::string() : failed[0][0].toString().toStdString());
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(recovered.count(), 0);
    const QString newName = setAside[0][0].toString();
    EXPECT_TRUE(newName.startsWith(path + QStringLiteral(".damaged-")));
    // The damaged file is kept with what it held; the new one goes on from the run that
    // found the damage, and rolls hours again.
    EXPECT_EQ(CountRows(newName, "SELECT count(*) FROM raw"), 2);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 3);
    // An hour later the three results are finished in their turn, and their bucket shows that
    // rolling works in the new file.
    writer.write({Result(1, h + 2 * Hour + 60, SocketOutcome::Ok, 5, 1)}, h + 2 * Hour + 61);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"), 1);
    EXPECT_EQ(setAside.count(), 1);
}

TEST_F(HistoryFileTest, LockedFileDropsRunsUntilFreeAndSaysSoOnce)
{
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open()); // a history file with its tables
    }
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
    // Held from a second connection for the whole of the next two runs, so neither can be written.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    HistoryStore store(path, listPath, HistoryRetention{});
    QSignalSpy found(&store, &HistoryStore::problemFound);
    QSignalSpy cleared(&store, &HistoryStore::problemCleared);
    const QDateTime now = QDateTime::currentDateTime();
    run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, now.addSecs(-2))});
    run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, now.addSecs(-1))});
    // Two runs fail but one report is made: the problem is announced when it begins, not at each
    // run.
    EXPECT_EQ(found.count(), 1);
    EXPECT_TRUE(store.problem().contains(path));

    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    // The first run after the lock is released clears the problem by being written; nothing else
    // has to be called.
    run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, now)});
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(store.problem().isEmpty());
    // Just the third run is there. The two from the locked time are dropped, not held back and
    // written later.
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 1);
}

TEST_F(HistoryFileTest, FileThatCannotBeOpenedIsReportedOnceAndRunsGoOn)
{
    // A folder cannot be opened as a database whatever the user's rights, so the failure is the
    // same on any machine.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    HistoryStore store(path, listPath, HistoryRetention{});
    QSignalSpy found(&store, &HistoryStore::problemFound);
    for (int k = 0; k < 3; ++k)
        run(store, {outcome(1, SocketOutcome::Ok, 1, 1.0, QDateTime::currentDateTime())});
    // Three runs come back normally and give one report, as with a locked file.
    ASSERT_EQ(found.count(), 1);
    EXPECT_TRUE(found[0][0].toString().startsWith(QStringLiteral("历史记录无法写入")));
    EXPECT_TRUE(QFileInfo(path).isDir()); // left as it is

    HistoryReader reader;
    // The reader fails on the same path with a text of its own, so a caller has something to show.
    EXPECT_FALSE(reader.open(path));
    EXPECT_FALSE(reader.error().isEmpty());
}

} // namespace
