// What scrapes cost the monitor and whether hostile clients keep them out, measured on this
// build and, side by side in the same run, on another build given as the first argument
// (for example main's): the GUI thread's time per scrape at 10,000 servers, task runs in
// 21 s at 5,000 servers with and without sixteen clients scraping in a loop, and the time
// a scrape takes while 16 idle and 16 dripping connections keep reconnecting; and, on this
// build only, task runs while 16 clients make TLS handshakes and guess passwords in a loop.

#include "headlessfolder.h"
#include "metricscertificates.h"
#include "scriptedserver.h"
#include "service/metricsrenderer.h"
#include "service/metricsstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <crypt.h>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RunSeconds = 21;
const char token[] = "bench-token-0123456789";

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One GET /metrics: the answer's bytes, or empty when none came within limitMs.
QByteArray scrape(quint16 port, bool withToken, int limitMs = 10000)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    QByteArray request = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    if (withToken)
        request += QByteArray("Authorization: Bearer ") + token + "\r\n";
    request += "\r\n";
    (void)!::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    pollfd poller{fd, POLLIN, 0};
    while (clock.elapsed() < limitMs && ::poll(&poller, 1, int(limitMs - clock.elapsed())) > 0) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    ::close(fd);
    return answer.startsWith("HTTP/1.1 200") ? answer : QByteArray();
}

int runsTotal(quint16 port, bool withToken)
{
    static const QRegularExpression sample(QStringLiteral(R"(^qorvinmon_runs_total (\d+)$)"),
                                           QRegularExpression::MultilineOption);
    const auto match = sample.match(QString::fromUtf8(scrape(port, withToken)));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Threads that keep a connection each: idle ones send nothing, dripping ones a header line
// every 0.5 s; closed, each connects again at once.
class Attack
{
public:
    Attack(quint16 port, int idle, int dripping)
    {
        for (int i = 0; i < idle + dripping; ++i)
            m_threads.emplace_back([this, port, drips = i >= idle] { hold(port, drips); });
    }
    ~Attack()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    long reconnects() const { return m_connects; }

private:
    void hold(quint16 port, bool drips)
    {
        while (!m_stop) {
            const int fd = connectTo(port);
            ++m_connects;
            if (fd < 0)
                continue;
            if (drips)
                (void)!::send(fd, "GET /metrics HTTP/1.1\r\n", 23, MSG_NOSIGNAL);
            pollfd poller{fd, POLLIN, 0};
            char buffer[4096];
            while (!m_stop) {
                if (::poll(&poller, 1, 500) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    break;
                if (drips && ::send(fd, "X-Drip: 1\r\n", 11, MSG_NOSIGNAL) < 0)
                    break;
            }
            ::close(fd);
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_connects{0};
    std::vector<std::thread> m_threads;
};

void guiThreadCost()
{
    MetricsState state;
    state.runStarted(QDateTime::currentDateTime(), 10000);
    for (int id = 1; id <= 10000; ++id) {
        RowOutcome o;
        o.serverId = id;
        o.name = QStringLiteral("server %1").arg(id);
        o.address = QStringLiteral("10.0.%1.%2").arg(id / 250).arg(id % 250);
        o.port = 80;
        o.socket = SocketOutcome::Ok;
        o.socketMs = 3;
        o.pingMs = 0.4;
        o.echoRoundTripsUs = {412};
        state.rowOutcome(o);
    }
    QElapsedTimer clock;
    clock.start();
    const QByteArray text = state.render();
    const double renderMs = clock.nsecsElapsed() / 1e6;
    std::vector<double> snapshotMs;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        const MetricsSnapshot snapshot = state.snapshot();
        snapshotMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(snapshotMs.begin(), snapshotMs.end());
    MetricsRenderer renderer(state);
    bool answered = false;
    renderer.render([&](const QByteArray &) { answered = true; });
    (void)QTest::qWaitFor([&] { return answered; }, 10000);
    clock.restart();
    for (int i = 0; i < 1000; ++i)
        renderer.render([](const QByteArray &) {});
    const double cachedUs = clock.nsecsElapsed() / 1e3 / 1000;
    std::printf("10,000 servers: text %.1f MB; rendering it %.1f ms (on a worker thread now); "
                "GUI thread per scrape: %.2f ms (median snapshot, state changed), %.2f us "
                "(unchanged)\n",
                text.size() / 1e6, renderMs, snapshotMs[snapshotMs.size() / 2], cachedUs);
}

struct Program
{
    HeadlessFolder folder;
    ChildProgram monitor;
    quint16 metricsPort = 0;
};

bool startProgram(Program &program, const QString &executable, int servers, bool withToken,
                  const QByteArray &extraSettings = {}, std::function<int()> runs = {})
{
    const quint16 refused = RefusedPort();
    std::vector<HeadlessFolder::Server> rows;
    for (int i = 0; i < servers; ++i)
        rows.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("127.0.0.1"), refused,
                        QStringLiteral("PING"), QStringLiteral("+PONG")});
    program.metricsPort = FreeLoopbackPort();
    QByteArray ini = QStringLiteral("[SETTING]\r\nITIMERN=1\r\n[SETUP]\r\nITIMEOUT=2000\r\n"
                                    "PLAYSND=0\r\n[METRICS]\r\nLISTEN=127.0.0.1:%1\r\n")
                         .arg(program.metricsPort)
                         .toUtf8();
    if (withToken)
        ini += QByteArray("TOKEN=") + token + "\r\n";
    ini += extraSettings;
    if (!program.folder.Make(rows, ini).isEmpty())
        return false;
    QFile::remove(program.folder.Executable());
    if (!QFile::copy(executable, program.folder.Executable()))
        return false;
    if (!program.monitor.Start(program.folder.Executable(), {QStringLiteral("--headless")}))
        return false;
    if (!runs)
        runs = [&] { return runsTotal(program.metricsPort, withToken); };
    return QTest::qWaitFor([&] { return runs() >= 1; }, 60000);
}

void runsUnderFlood(const QString &name, const QString &executable)
{
    for (const bool flood : {false, true}) {
        Program program;
        if (!startProgram(program, executable, 5000, false)) {
            std::printf("%s: did not start\n", qPrintable(name));
            return;
        }
        std::atomic<bool> stop{false};
        std::atomic<long> scrapes{0};
        std::vector<std::thread> clients;
        for (int i = 0; flood && i < 16; ++i)
            clients.emplace_back([&] {
                while (!stop)
                    scrapes += scrape(program.metricsPort, false).isEmpty() ? 0 : 1;
            });
        // A flooded endpoint may not answer: the count is read once the clients stopped,
        // and the runs scaled to the window.
        const int before = runsTotal(program.metricsPort, false);
        QElapsedTimer window;
        window.start();
        QTest::qWait(RunSeconds * 1000);
        stop = true;
        for (std::thread &client : clients)
            client.join();
        int after = -1;
        (void)QTest::qWaitFor([&] { return (after = runsTotal(program.metricsPort, false)) >= 0; },
                              30000);
        const double runs = (after - before) * RunSeconds * 1000.0 / double(window.elapsed());
        std::printf("%s, 5,000 servers, %s: %.1f runs in %d s, %ld scrapes answered\n",
                    qPrintable(name), flood ? "16 clients scraping in a loop" : "no scrapes", runs,
                    RunSeconds, long(scrapes));
    }
}

// One GET /metrics over TLS with a user's password, blocking; the answer or empty.
QByteArray tlsGet(quint16 port, const QString &ca, const QByteArray &credentials)
{
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(ca));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write("GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Basic "
                 + credentials.toBase64() + "\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(10000))
        answer += socket.readAll();
    return answer;
}

void runsUnderTlsGuesses(const QString &executable)
{
    MetricsCertificates certs;
    if (const QString made = certs.make(); !made.isEmpty()) {
        std::printf("TLS: %s\n", qPrintable(made));
        return;
    }
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_data data{};
    crypt_gensalt_rn("$2b$", 10, nullptr, 0, salt, sizeof salt);
    const QString ca = certs.path("ca.crt");
    for (const bool flood : {false, true}) {
        Program program;
        QFile web(program.folder.Path("web.yml"));
        if (!web.open(QIODevice::WriteOnly))
            return;
        web.write("tls_server_config:\n  cert_file: " + certs.path("server.crt").toUtf8()
                  + "\n  key_file: " + certs.path("server.key").toUtf8()
                  + "\nbasic_auth_users:\n  prometheus: " + crypt_r("s3cret", salt, &data) + "\n");
        web.close();
        const auto runs = [&] {
            static const QRegularExpression sample(
                QStringLiteral(R"(^qorvinmon_runs_total (\d+)$)"),
                QRegularExpression::MultilineOption);
            const auto match = sample.match(
                QString::fromUtf8(tlsGet(program.metricsPort, ca, "prometheus:s3cret")));
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        if (!startProgram(program, executable, 5000, false, "WEBCONFIG=web.yml\r\n", runs))
            return;
        std::atomic<bool> stop{false};
        std::atomic<long> guesses{0};
        std::vector<std::thread> clients;
        for (int i = 0; flood && i < 16; ++i)
            clients.emplace_back([&] {
                while (!stop)
                    guesses +=
                        tlsGet(program.metricsPort, ca, "prometheus:guess").isEmpty() ? 0 : 1;
            });
        const int before = runs();
        QElapsedTimer window;
        window.start();
        QTest::qWait(RunSeconds * 1000);
        stop = true;
        for (std::thread &client : clients)
            client.join();
        const double ran = (runs() - before) * RunSeconds * 1000.0 / double(window.elapsed());
        std::printf(
            "this build over TLS, 5,000 servers, %s: %.1f runs in %d s, %ld guesses answered\n",
            flood ? "16 clients handshaking and guessing in a loop" : "no clients", ran, RunSeconds,
            long(guesses));
    }
}

void scrapesUnderAttack(const QString &name, const QString &executable)
{
    for (const bool withToken : {false, true}) {
        Program program;
        if (!startProgram(program, executable, 100, withToken)) {
            std::printf("%s: did not start\n", qPrintable(name));
            return;
        }
        Attack attack(program.metricsPort, 16, 16);
        QTest::qWait(3000); // the attack holds its connections
        std::vector<double> seconds;
        int answered = 0;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer clock;
            clock.start();
            answered += scrape(program.metricsPort, withToken).isEmpty() ? 0 : 1;
            seconds.push_back(clock.elapsed() / 1000.0);
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("%s, 16 idle + 16 dripping reconnecting, %s: %d of 10 scrapes answered, "
                    "median %.3f s, slowest %.3f s (%ld attack connections)\n",
                    qPrintable(name), withToken ? "with token" : "without token", answered,
                    seconds[5], seconds.back(), attack.reconnects());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    guiThreadCost();
    std::vector<std::pair<QString, QString>> builds{
        {QStringLiteral("this build"), QStringLiteral(QORVINMON_EXECUTABLE)}};
    if (argc > 1)
        builds.emplace_back(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[1]));
    for (const auto &[name, executable] : builds)
        scrapesUnderAttack(name, executable);
    for (const auto &[name, executable] : builds)
        runsUnderFlood(name, executable);
    runsUnderTlsGuesses(builds.front().second);
    return 0;
}
