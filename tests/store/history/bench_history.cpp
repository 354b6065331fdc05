// Benchmark of the history store.
//
//   bench_history          all three measurements
//   bench_history --window the third alone
//
// 1. Task runs over 10,000 answering loopback servers (the epoll server of
//    bench_taskcycle), history off and on in turns within the same process: the run's
//    wall time and the time the GUI thread spent handing results to the store.
// 2. A simulated day of runs at 1,000 servers every 30 s written through the history
//    writer, then the file's size beside the README's estimate.
// 3. The reads of the history window opening on 30 days of one server, in a file of
//    10,000 servers with 30 days of buckets (generated directly, see fillHistory).

#include "engine/monitorengine.h"
#include "historyfiles.h"
#include "recordingscreen.h"
#include "store/history/historyreader.h"
#include "store/history/historyschema.h"
#include "store/history/historysql.h"
#include "store/history/historystore.h"
#include "store/history/historywriter.h"
#include "ui/history/historyranges.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Times what the GUI thread spends in the store's calls.
class TimedListener final : public RunResults
{
public:
    explicit TimedListener(RunResults &inner)
        : m_inner(inner)
    {}
    void runStarted(const QDateTime &start, int rows) override
    {
        measure([&] { m_inner.runStarted(start, rows); });
    }
    void rowOutcome(const RowOutcome &outcome) override
    {
        ++outcomes;
        measure([&] { m_inner.rowOutcome(outcome); });
    }
    void runFinished(const QDateTime &start, double seconds, int rows) override
    {
        measure([&] { m_inner.runFinished(start, seconds, rows); });
    }
    qint64 nanoseconds = 0;
    int outcomes = 0;

private:
    template<typename Call>
    void measure(Call call)
    {
        QElapsedTimer timer;
        timer.start();
        call();
        nanoseconds += timer.nsecsElapsed();
    }
    RunResults &m_inner;
};

void addRow(MonitorEngine &engine, int id, quint16 port)
{
    MonitorTable &t = engine.Table();
    const int i = t.AppendRow(QString::number(id), true);
    t.SetCellText(i, Column::DisplayName, QStringLiteral("server %1").arg(id));
    t.SetCellText(i, Column::IPAddress, QStringLiteral("127.0.0.1"));
    t.SetCellText(i, Column::Port, QString::number(port));
    for (Column c : {Column::ReplyTime, Column::ReplyErr, Column::PingErr})
        t.SetCellText(i, c, QStringLiteral("0"));
    t.SetCellText(i, Column::PostData, QStringLiteral("PING\r\n"));
    t.SetCellText(i, Column::ReplyData, QStringLiteral("PONG"));
    engine.CreateConnection(i);
}

// One run, until every reply has come: its wall time in ms.
qint64 runOnce(MonitorEngine &engine)
{
    QElapsedTimer run;
    run.start();
    engine.RunTaskAtNextTick();
    engine.TimerProc_Timer();
    while (engine.Table().iReplyCount < engine.Table().RowCount() && run.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return run.elapsed();
}

void historyOnAndOff(quint16 port)
{
    constexpr int Rows = 10000;
    QTemporaryDir dir;
    RecordingScreen screen;
    MonitorEngine engine(screen);
    engine.Settings().iTimerN = 30;
    engine.Settings().iTimeOut = 10000;
    engine.Settings().iReplyLim = 5;
    engine.Settings().iPingLim = 5;
    for (int r = 1; r <= Rows; ++r)
        addRow(engine, r, port);
    HistoryStore store(dir.filePath(QStringLiteral("History.db")),
                       dir.filePath(QStringLiteral("ServerList.mdb")), HistoryRetention{});
    TimedListener timed(store);
    engine.CmdStart();
    runOnce(engine); // the first connections of every row warm up the run
    std::printf("%-10s %8s %10s %16s %10s\n", "history", "rows", "run ms", "GUI thread ms",
                "outcomes");
    for (int pair = 0; pair < 3; ++pair) {
        for (const bool on : {false, true}) {
            if (on)
                engine.addRunResults(&timed);
            timed.nanoseconds = 0;
            timed.outcomes = 0;
            const qint64 ms = runOnce(engine);
            // Replies that came after the run still reach the store before the next.
            store.flush();
            engine.removeRunResults(&timed);
            std::printf("%-10s %8d %10lld %16.2f %10d\n", on ? "on" : "off", Rows,
                        static_cast<long long>(ms), timed.nanoseconds / 1e6, timed.outcomes);
            std::fflush(stdout);
        }
    }
    store.waitUntilWritten();
    engine.TaskTimer().stop();
}

// The README's estimate of the file (MB) after `hours` at `servers` every 30 s, with
// hourly buckets for `hourlyHours` and daily ones for `days`: about 20 bytes a result and
// 48 a bucket.
double estimateMB(double hours, double hourlyHours, double days, int servers)
{
    return (hours * 120 * servers * 20 + (hourlyHours + days) * servers * 48) / 1e6;
}

void simulatedDay()
{
    constexpr int Servers = 1000;
    constexpr qint64 Interval = 30;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const qint64 end = QDateTime::currentSecsSinceEpoch();
    const qint64 start = end - 86400;
    QElapsedTimer timer;
    timer.start();
    qint64 longest = 0;
    {
        // Closed at the end of the day, which folds the write-ahead log into the file.
        HistoryWriter writer(path, dir.filePath(QStringLiteral("ServerList.mdb")),
                             HistoryRetention{});
        if (!writer.open()) {
            std::printf("cannot open %s\n", qPrintable(path));
            return;
        }
        for (qint64 t = start; t < end; t += Interval) {
            HistoryBatch batch;
            batch.reserve(Servers);
            for (int s = 1; s <= Servers; ++s) {
                HistoryRecord r;
                r.server = s;
                r.t = t + s % Interval;
                const bool fails = (t / Interval + s) % 97 == 0;
                r.socket = fails ? SocketOutcome::Timeout : SocketOutcome::Ok;
                if (!fails)
                    r.socketMs = 2 + (t + s) % 40;
                r.pingStatus = 0;
                r.pingMs = 1 + (t * 7 + s) % 30;
                r.name = QStringLiteral("server %1").arg(s);
                r.address = QStringLiteral("10.0.%1.%2").arg(s / 250).arg(s % 250);
                r.port = 80;
                batch.push_back(std::move(r));
            }
            QElapsedTimer one;
            one.start();
            writer.write(batch, t + Interval);
            longest = std::max(longest, one.elapsed());
        }
    }
    const double seconds = timer.elapsed() / 1000.0;
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf("simulated day at %d servers every %llds: %.1f s of writes (longest run %lld ms)\n",
                Servers, static_cast<long long>(Interval), seconds,
                static_cast<long long>(longest));
    std::printf("History.db after a day: %.1f MB (README estimate %.1f MB)\n", mb,
                estimateMB(24, 24, 1, Servers));
    const HistoryRetention kept;
    std::printf("README steady state at %d servers: %.0f MB (%d h of results, %d d hourly, %d d "
                "daily)\n",
                Servers, estimateMB(kept.rawHours, kept.hourlyDays * 24.0, kept.dailyDays, Servers),
                kept.rawHours, kept.hourlyDays, kept.dailyDays);

    HistoryReader reader;
    if (reader.open(path)) {
        QElapsedTimer read;
        read.start();
        const auto series = reader.series(500, end - 30 * 86400, end);
        std::printf("30 days of one server read in %lld ms (%zu points)\n",
                    static_cast<long long>(read.elapsed()), series.records.size());
    }
}

// Fills a new history file the way the writer leaves it after `days` days at `servers`
// servers: hourly buckets of every server for those days, daily buckets of the finished
// days, a change every 12 h, and 48 h of results every 30 s (one write per run). Written
// on a connection of its own in one transaction, in key order.
bool fillHistory(const QString &path, int servers, qint64 now, int days)
{
    constexpr qint64 Hour = 3600, Day = 86400, Interval = 30;
    const qint64 hour = now - now % Hour;
    const qint64 today = now - now % Day;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool done = HistoryExec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")
                && CreateOrMigrateHistorySchema(db) && HistoryExec(db, "BEGIN");
    {
        HistoryStatement server(db, "INSERT INTO server (id, name, address, port) "
                                    "VALUES (?1, ?2, ?3, 80)");
        HistoryStatement bucket(
            db,
            "INSERT INTO bucket (span, t, server, ok, wrong, error, timeout, skipped, "
            "skipped_failed, pinged, lost, lost_status, s_min, s_med, s_max, p_min, p_med, "
            "p_max, t_first, t_last) VALUES (?1, ?3, ?2, ?4, 0, 0, ?5, 0, 0, ?6, ?7, ?8, 2, ?9, "
            "60, 1, ?10, 30, ?3, ?3 + ?1 - 1)");
        HistoryStatement change(db, "INSERT INTO change (server, t, failing) VALUES (?1, ?2, ?3)");
        HistoryStatement run(db, "INSERT INTO run (id, t_min, t_max) VALUES (?1, ?2, ?3)");
        HistoryStatement raw(db, "INSERT INTO raw (run, server, seq, t, socket, socket_ms, "
                                 "ping_ms, ping_status, after_failure) "
                                 "VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
        HistoryStatement meta(db, "INSERT INTO meta (key, value) VALUES (?1, ?2)");
        const auto addBucket = [&](qint64 span, int s, qint64 t) {
            const qint64 runs = span / Interval;
            const qint64 failed = (t / span + s) % 7 == 0 ? 1 + s % 3 : 0;
            bucket.bind(1, span).bind(2, qint64(s)).bind(3, t).bind(4, runs - failed);
            bucket.bind(5, failed).bind(6, runs).bind(7, failed);
            bucket.bind(8, failed ? std::optional<qint64>(11010) : std::nullopt);
            bucket.bind(9, 2 + (t / span + s) % 40).bind(10, 1 + (t / span + s) % 30);
            return bucket.run();
        };
        for (int s = 1; done && s <= servers; ++s)
            done = server.bind(1, qint64(s))
                       .bind(2, QStringLiteral("server %1").arg(s))
                       .bind(3, QStringLiteral("10.%1.%2.%3")
                                    .arg(s / 65536)
                                    .arg(s / 256 % 256)
                                    .arg(s % 256))
                       .run();
        for (qint64 t = hour - days * Day; done && t < hour; t += Hour)
            for (int s = 1; done && s <= servers; ++s)
                done = addBucket(Hour, s, t);
        for (qint64 t = today - days * Day; done && t < today; t += Day)
            for (int s = 1; done && s <= servers; ++s)
                done = addBucket(Day, s, t);
        for (int s = 1; done && s <= servers; ++s)
            for (qint64 t = today - days * Day + s % Day; done && t < now; t += Day / 2)
                done =
                    change.bind(1, qint64(s)).bind(2, t).bind(3, qint64((t / (Day / 2)) % 2)).run();
        qint64 runId = 0;
        for (qint64 t = hour - 48 * Hour; done && t < now; t += Interval) {
            done = run.bind(1, ++runId).bind(2, t).bind(3, t + Interval - 1).run();
            for (int s = 1; done && s <= servers; ++s) {
                const qint64 at = t + s % Interval;
                const bool fails = (at / Interval + s) % 97 == 0;
                raw.bind(1, runId).bind(2, qint64(s)).bind(3, at);
                raw.bind(4, qint64(fails ? SocketOutcome::Timeout : SocketOutcome::Ok));
                raw.bind(5, fails ? std::nullopt : std::optional<qint64>(2 + (at + s) % 40));
                raw.bind(6, fails ? std::nullopt : std::optional<qint64>(1 + (at * 7 + s) % 30));
                raw.bind(7, qint64(fails ? 11010 : 0));
                done = raw.run();
            }
        }
        done = done && meta.bind(1, QStringLiteral("hour")).bind(2, hour).run()
               && meta.bind(1, QStringLiteral("day")).bind(2, today).run();
    }
    done = done && HistoryExec(db, "COMMIT") && HistoryExec(db, "PRAGMA journal_mode = WAL");
    if (!done)
        std::printf("cannot fill %s: %s\n", qPrintable(path), qPrintable(HistoryErrorText(db)));
    sqlite3_close(db);
    return done;
}

// What the history window reads when it opens on a server's last 30 days: the chart's
// series and changes, and the sums of the range and of the last 24 h, 7 days and 30 days.
void windowOpenAtTenThousand()
{
    constexpr int Servers = 10000, Measured = 500, Repeats = 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer fill;
    fill.start();
    if (!fillHistory(path, Servers, now, 30))
        return;
    const double seconds = fill.elapsed() / 1000.0;
    std::printf("generated in %.1f s: %d servers, each with 30 days of hourly buckets and "
                "daily ones and 48 h of results every 30 s: %d hourly and %d daily buckets, %d "
                "results, %d changes; %.0f MB\n",
                seconds, Servers, CountRows(path, "SELECT count(*) FROM bucket WHERE span = 3600"),
                CountRows(path, "SELECT count(*) FROM bucket WHERE span = 86400"),
                CountRows(path, "SELECT count(*) FROM raw"),
                CountRows(path, "SELECT count(*) FROM change"), QFileInfo(path).size() / 1e6);
    std::printf("the history window opening on 30 days of server %d (the file in the page "
                "cache, as just written):\n",
                Measured);
    std::printf("ms a read: %-4s %8s %8s %8s %10s %8s %8s %8s %8s\n", "run", "open", "series",
                "changes", "sum range", "sum 24h", "sum 7d", "sum 30d", "total");
    for (int k = 0; k < Repeats; ++k) {
        QElapsedTimer total;
        total.start();
        std::vector<double> ms;
        const auto timed = [&](auto read) {
            QElapsedTimer one;
            one.start();
            read();
            ms.push_back(one.nsecsElapsed() / 1e6);
        };
        HistoryReader reader;
        size_t points = 0, changes = 0;
        bool opened = false;
        timed([&] { opened = reader.open(path); });
        if (!opened) {
            std::printf("cannot read %s: %s\n", qPrintable(path), qPrintable(reader.error()));
            return;
        }
        // As the window's 30-day range: the range, then the last 24 h, 7 and 30 days.
        const qint64 to = QDateTime::currentSecsSinceEpoch() + 1;
        const qint64 from = to - HistoryRanges[3].seconds;
        timed([&] { points = reader.series(Measured, from, to).records.size(); });
        timed([&] { changes = reader.changes(Measured, from, to).size(); });
        timed([&] { reader.coarse(Measured, from, to); });
        for (size_t r = 1; r <= 3; ++r)
            timed([&] { reader.coarse(Measured, to - HistoryRanges[r].seconds, to); });
        std::printf("           %-4d", k + 1);
        for (size_t i = 0; i < ms.size(); ++i)
            std::printf(" %*.2f", i == 3 ? 10 : 8, ms[i]);
        std::printf(" %8.2f   (%zu points, %zu changes)\n", total.nsecsElapsed() / 1e6, points,
                    changes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--window"))) {
        windowOpenAtTenThousand();
        return 0;
    }
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_taskcycle"),
                 {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::printf("the answering server (bench_taskcycle --serve) did not start\n");
        return 1;
    }
    historyOnAndOff(quint16(server.readLine().trimmed().toUInt()));
    server.kill();
    server.waitForFinished();
    simulatedDay();
    windowOpenAtTenThousand();
    return 0;
}
