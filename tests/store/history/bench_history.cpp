// Benchmark of the history store.
//
//   bench_history          both measurements
//
// 1. Task runs over 10,000 answering loopback servers (the epoll server of
//    bench_taskcycle), history off and on in turns within the same process: the run's
//    wall time and the time the GUI thread spent handing results to the store.
// 2. A simulated day of runs at 1,000 servers every 30 s written through the history
//    writer, then the file's size beside the README's estimate.

#include "engine/monitorengine.h"
#include "recordingscreen.h"
#include "store/history/historyreader.h"
#include "store/history/historystore.h"
#include "store/history/historywriter.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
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
                    static_cast<long long>(read.elapsed()), series.size());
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
    return 0;
}
