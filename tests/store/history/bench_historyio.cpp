// Benchmark of what the history costs the disk and the GUI thread. It builds against the
// history store of this tree and of the tree before the layout by runs (the switches on
// availabilityreport.h), so both are measured by the same code.
//
//   bench_historyio --day SERVERS HOURS   a simulated stretch of runs every 30 s written
//                                         through the history writer: the bytes the
//                                         process wrote to disk (write_bytes of
//                                         /proc/self/io) beside the bytes the files grew
//   bench_historyio --report SERVERS DAYS the availability report opening on 7 days over
//                                         a file of SERVERS servers with DAYS days of
//                                         history: the longest time the GUI thread was
//                                         held, measured by a 1 ms timer on it

#include "historyfiles.h"
#include "store/history/historysql.h"
#include "store/history/historywriter.h"
#include "ui/history/formavailability.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

#if __has_include("ui/history/availabilityreport.h")
#include "store/history/historyschema.h"
#define REPORT_ON_A_THREAD 1
#else
#define REPORT_ON_A_THREAD 0
#endif

namespace {

constexpr qint64 Hour = 3600, Day = 86400, Interval = 30;

// A field of /proc/self/io.
qint64 ioField(const char *name)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(qsizetype(qstrlen(name)) + 1).trimmed().toLongLong();
    return -1;
}

qint64 filesSize(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

bool listServers(const QString &listPath, int servers)
{
    sqlite3 *db = nullptr;
    const QByteArray sql = "CREATE TABLE ServerList (ID INTEGER PRIMARY KEY); WITH RECURSIVE "
                           "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           + QByteArray::number(servers)
                           + ") INSERT INTO ServerList SELECT i FROM n";
    const bool done = sqlite3_open(listPath.toUtf8().constData(), &db) == SQLITE_OK
                      && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

HistoryBatch runAt(int servers, qint64 t)
{
    HistoryBatch batch;
    batch.reserve(size_t(servers));
    for (int s = 1; s <= servers; ++s) {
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
    return batch;
}

// Runs every 30 s for `hours` at `servers`, after a first hour that fills the file, so
// the measured runs write into a file that already holds history.
void simulatedRuns(int servers, int hours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString list = dir.filePath(QStringLiteral("ServerList.mdb"));
    if (!listServers(list, servers))
        return;
    const qint64 end = QDateTime::currentSecsSinceEpoch() / Hour * Hour;
    const qint64 start = end - qint64(hours) * Hour;
    HistoryWriter writer(path, list, HistoryRetention{});
    if (!writer.open())
        return;
    for (qint64 t = start - Hour; t < start; t += Interval)
        writer.write(runAt(servers, t), t + Interval);
    const qint64 sizeBefore = filesSize(path);
    const qint64 writtenBefore = ioField("write_bytes");
    const qint64 cancelledBefore = ioField("cancelled_write_bytes");
    QElapsedTimer timer;
    timer.start();
    qint64 longest = 0;
    int runs = 0;
    for (qint64 t = start; t < end; t += Interval, ++runs) {
        QElapsedTimer one;
        one.start();
        writer.write(runAt(servers, t), t + Interval);
        longest = std::max(longest, one.elapsed());
    }
    const double added = double(filesSize(path) - sizeBefore);
    const double written = double(ioField("write_bytes") - writtenBefore);
    const double cancelled = double(ioField("cancelled_write_bytes") - cancelledBefore);
    std::printf("%d runs at %d servers every %llds (%d h simulated): %.1f s of writes, longest "
                "run %lld ms\n",
                runs, servers, static_cast<long long>(Interval), hours, timer.elapsed() / 1000.0,
                static_cast<long long>(longest));
    std::printf("files grew %.1f MB (History.db %.1f MB, -wal %.1f MB); written to disk %.1f MB "
                "(%.1f MB cancelled): %.2fx the growth, %.2f MB a run\n",
                added / 1e6, QFileInfo(path).size() / 1e6,
                QFileInfo(path + QStringLiteral("-wal")).size() / 1e6, written / 1e6,
                cancelled / 1e6, added > 0 ? written / added : 0.0, written / 1e6 / runs);
}

// A file of `servers` servers with `days` days of hourly buckets and daily ones and
// 48 h of results every 30 s, written directly in one transaction.
bool fillHistory(const QString &path, int servers, qint64 now, int days)
{
    const qint64 hour = now - now % Hour, today = now - now % Day;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
#if REPORT_ON_A_THREAD
    const bool schema = CreateOrMigrateHistorySchema(db);
    const char *bucketSql =
        "INSERT INTO bucket (span, t, server, ok, wrong, error, timeout, skipped, skipped_failed,"
        " pinged, lost, lost_status, s_min, s_med, s_max, p_min, p_med, p_max, t_first, t_last) "
        "VALUES (?1, ?3, ?2, ?4, 0, 0, ?5, 0, 0, ?4, 0, NULL, 2, 9, 60, 1, 3, 30, ?3, ?3+?1-1)";
    const char *rawSql = "INSERT INTO raw (run, server, seq, t, socket, socket_ms, ping_ms, "
                         "ping_status, after_failure) VALUES (?1, ?2, ?2, ?3, 0, 5, 1, 0, 0)";
#else
    // Created as the store of that tree creates it, then filled on this connection.
    const bool schema = OpenHistoryForWriting(path).db() != nullptr;
    const char *bucketSql =
        "INSERT INTO bucket (span, t, server, ok, wrong, error, timeout, skipped, pinged, lost, "
        "lost_status, s_min, s_med, s_max, p_min, p_med, p_max) "
        "VALUES (?1, ?3, ?2, ?4, 0, 0, ?5, 0, ?4, 0, NULL, 2, 9, 60, 1, 3, 30)";
    const char *rawSql = "INSERT INTO raw (server, t, socket, socket_ms, ping_ms, ping_status) "
                         "VALUES (?2, ?3, 0, 5, 1, 0)";
#endif
    bool done = schema && HistoryExec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")
                && HistoryExec(db, "BEGIN");
    {
        HistoryStatement server(db, "INSERT INTO server (id, name, address, port) VALUES (?1, "
                                    "'server ' || ?1, '10.0.0.1', 80)");
        HistoryStatement bucket(db, bucketSql);
        HistoryStatement raw(db, rawSql);
#if REPORT_ON_A_THREAD
        HistoryStatement run(db, "INSERT INTO run (id, t_min, t_max) VALUES (?1, ?2, ?2 + 29)");
#endif
        const auto addBucket = [&](qint64 span, int s, qint64 t) {
            const qint64 failed = (t / span + s) % 7 == 0 ? 1 : 0;
            return bucket.bind(1, span)
                .bind(2, qint64(s))
                .bind(3, t)
                .bind(4, span / Interval)
                .bind(5, failed)
                .run();
        };
        for (int s = 1; done && s <= servers; ++s)
            done = server.bind(1, qint64(s)).run();
#if REPORT_ON_A_THREAD // keyed by time, then server
        for (qint64 t = hour - days * Day; done && t < hour; t += Hour)
            for (int s = 1; done && s <= servers; ++s)
                done = addBucket(Hour, s, t);
        for (qint64 t = today - days * Day; done && t < today; t += Day)
            for (int s = 1; done && s <= servers; ++s)
                done = addBucket(Day, s, t);
        qint64 id = 0;
        for (qint64 t = hour - 48 * Hour; done && t < now; t += Interval) {
            done = run.bind(1, ++id).bind(2, t).run();
            for (int s = 1; done && s <= servers; ++s)
                done = raw.bind(1, id).bind(2, qint64(s)).bind(3, t + s % Interval).run();
        }
#else // keyed by server, then time
        for (int s = 1; done && s <= servers; ++s)
            for (qint64 t = hour - days * Day; done && t < hour; t += Hour)
                done = addBucket(Hour, s, t);
        for (int s = 1; done && s <= servers; ++s)
            for (qint64 t = today - days * Day; done && t < today; t += Day)
                done = addBucket(Day, s, t);
        for (int s = 1; done && s <= servers; ++s)
            for (qint64 t = hour - 48 * Hour; done && t < now; t += Interval)
                done = raw.bind(2, qint64(s)).bind(3, t + s % Interval).run();
#endif
        HistoryStatement meta(db, "INSERT INTO meta (key, value) VALUES ('hour', ?1), "
                                  "('day', ?2)");
        done = done && meta.bind(1, hour).bind(2, today).run();
    }
    done = done && HistoryExec(db, "COMMIT") && HistoryExec(db, "PRAGMA journal_mode = WAL");
    if (!done)
        std::printf("cannot fill %s: %s\n", qPrintable(path), qPrintable(HistoryErrorText(db)));
    sqlite3_close(db);
    return done;
}

bool loading(const FormAvailability &report)
{
#if REPORT_ON_A_THREAD
    return report.Loading();
#else
    (void)report;
    return false; // read before the call returned
#endif
}

void reportOpening(int servers, int days)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer fill;
    fill.start();
    if (!fillHistory(path, servers, now, days))
        return;
    std::printf("%d servers, %d days of history (48 h of results every 30 s, hourly buckets "
                "throughout): %.0f MB, generated in %.1f s\n",
                servers, days, QFileInfo(path).size() / 1e6, fill.elapsed() / 1000.0);
    for (int k = 0; k < 3; ++k) {
        // The GUI thread's 1 ms ticks: the longest gap between two is the longest time it
        // was held (a task run due then would have waited as long).
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 at = clock.nsecsElapsed();
            longest = std::max(longest, at - last);
            last = at;
        });
        tick.start(1);
        QElapsedTimer shown;
        shown.start();
        last = clock.nsecsElapsed();
        FormAvailability report(path);
        report.show();
        report.ShowRange(2); // 7 days
        const auto held = [&] { return std::max(longest, clock.nsecsElapsed() - last); };
        longest = held();
        last = clock.nsecsElapsed();
        while (loading(report))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        longest = held();
        std::printf("report over 7 days: %d rows shown after %.0f ms; GUI thread held at most "
                    "%.1f ms at a time\n",
                    report.findChild<QWidget *>(QStringLiteral("tblReport")) ? servers : 0,
                    shown.elapsed() * 1.0, longest / 1e6);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto number = [&](qsizetype i, int fallback) {
        return i < args.size() ? args[i].toInt() : fallback;
    };
    if (args.value(1) == QLatin1String("--day"))
        simulatedRuns(number(2, 10000), number(3, 24));
    else if (args.value(1) == QLatin1String("--report"))
        reportOpening(number(2, 10000), number(3, 7));
    else
        std::printf("usage: bench_historyio --day SERVERS HOURS | --report SERVERS DAYS\n");
    return 0;
}
