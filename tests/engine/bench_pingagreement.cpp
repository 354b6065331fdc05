// The monitor's loss and median round trip against fping -C over the same lossy, slow
// path. The program makes a network namespace of its own (it needs root): nftables
// drops a random share of the echo requests leaving the host, the host's own echo
// answers are off, and a relay in this program answers every request that gets through
// after a delay with jitter. The monitor sends its echoes through a task run with
// several echoes per server, fping its own; both go to 127.0.0.1 in the namespace.
//
//   bench_pingagreement [ECHOES [DROP_PERCENT [DELAY_MS [JITTER_MS]]]]
//
// Exits 1 when the two disagree beyond the noise of the sample: three standard
// deviations of the difference of two loss shares, and of two medians of the delay's
// uniform spread.

#include "engine/monitorengine.h"
#include "monitorrows.h"
#include "platform/icmpecho.h"
#include "recordingrunresults.h"
#include "recordingscreen.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool writeFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return written;
}

// The namespace: loopback up, the host's own echo answers off, a share of the echo
// requests dropped on their way out.
bool makeLossyNamespace(int dropPercent)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    if (std::system("ip link set lo up") != 0)
        return false;
    if (!writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1\n"))
        return false;
    const std::string rules =
        "nft add table ip lossy && "
        "nft add chain ip lossy out '{ type filter hook output priority 0; }' && "
        "nft add rule ip lossy out icmp type echo-request numgen random mod 100 lt "
        + std::to_string(dropPercent) + " drop";
    return std::system(rules.c_str()) == 0;
}

// Answers every IPv4 echo request after the delay plus a uniform jitter, each on its own
// schedule, so replies to echoes sent close together may overtake each other.
class Relay
{
public:
    Relay(int delayMs, int jitterMs)
        : m_delayUs(delayMs * 1000)
        , m_jitterUs(jitterMs * 1000)
        , m_fd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP))
    {
        m_thread = std::thread([this] { serve(); });
    }
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    struct Reply
    {
        Clock::time_point at;
        sockaddr_in to;
        std::vector<unsigned char> icmp;
        bool operator>(const Reply &other) const { return at > other.at; }
    };

    void receive(std::mt19937 &random)
    {
        std::uniform_int_distribution<int> jitter(-m_jitterUs, m_jitterUs);
        unsigned char packet[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, packet, sizeof packet, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size <= 0)
            return;
        const size_t header = size_t(packet[0] & 0x0F) * 4;
        if (size_t(size) < header + 8 || packet[header] != 8)
            return; // not a request (our own replies come by too)
        Reply reply{Clock::now() + std::chrono::microseconds(m_delayUs + jitter(random)), from,
                    std::vector<unsigned char>(packet + header, packet + size)};
        reply.icmp[0] = 0;
        reply.icmp[2] = reply.icmp[3] = 0;
        const quint16 sum = htons(InternetChecksum(reply.icmp.data(), reply.icmp.size()));
        std::memcpy(reply.icmp.data() + 2, &sum, 2);
        m_replies.push(std::move(reply));
    }

    void serve()
    {
        std::mt19937 random(std::random_device{}());
        while (!m_stop) {
            while (!m_replies.empty() && m_replies.top().at <= Clock::now()) {
                const Reply &reply = m_replies.top();
                ::sendto(m_fd, reply.icmp.data(), reply.icmp.size(), 0,
                         reinterpret_cast<const sockaddr *>(&reply.to), sizeof reply.to);
                m_replies.pop();
            }
            int waitMs = 1;
            if (m_replies.empty())
                waitMs = 10;
            pollfd watch{m_fd, POLLIN, 0};
            if (::poll(&watch, 1, waitMs) > 0)
                receive(random);
        }
    }

    const int m_delayUs;
    const int m_jitterUs;
    const int m_fd;
    std::priority_queue<Reply, std::vector<Reply>, std::greater<>> m_replies;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Sample
{
    int sent = 0;
    std::vector<double> roundTripsMs;
    double lossPercent() const { return 100.0 * (sent - int(roundTripsMs.size())) / sent; }
    double minMs() const { return *std::min_element(roundTripsMs.begin(), roundTripsMs.end()); }
    double maxMs() const { return *std::max_element(roundTripsMs.begin(), roundTripsMs.end()); }
    double medianMs() const
    {
        std::vector<double> sorted = roundTripsMs;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        if (n == 0)
            return 0;
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// The monitor: task runs of one server, 50 echoes each 10 ms apart, until ECHOES went out.
Sample monitorSample(int echoes, QString &pingState)
{
    constexpr int PerRun = 50;
    RecordingScreen screen;
    MonitorEngine engine(screen);
    engine.Settings().iTimerN = 30;
    engine.Settings().iTimeOut = 10000;
    engine.Settings().iPingLim = 5;
    engine.Settings().iReplyLim = 5;
    engine.Settings().ping = {PerRun, 10};
    RecordingRunResults listener;
    engine.addRunResults(&listener);
    AddMonitorRow(engine, QStringLiteral("127.0.0.1"), RefusedPort());
    engine.CmdStart();
    for (int sent = 0; sent < echoes; sent += PerRun) {
        engine.RunTaskAtNextTick();
        engine.TimerProc_Timer();
    }
    QElapsedTimer wait;
    wait.start();
    while (listener.outcomes.size() < size_t(echoes / PerRun) && wait.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    engine.TaskTimer().stop();
    engine.removeRunResults(&listener);
    Sample sample;
    for (const RowOutcome &o : listener.outcomes) {
        sample.sent += o.echoesSent;
        for (const qint64 us : o.echoRoundTripsUs)
            sample.roundTripsMs.push_back(double(us) / 1000.0);
    }
    pingState = engine.Table().CellText(1, Column::PingState).value_or(QString());
    return sample;
}

// fping -C: one line per target, each echo's round trip in ms or "-" when lost.
Sample fpingSample(int echoes)
{
    Sample sample;
    const QString fping = QStandardPaths::findExecutable(QStringLiteral("fping"));
    if (fping.isEmpty())
        return sample;
    QProcess process;
    process.start(fping, {QStringLiteral("-C"), QString::number(echoes), QStringLiteral("-p"),
                          QStringLiteral("10"), QStringLiteral("-t"), QStringLiteral("200"),
                          QStringLiteral("-q"), QStringLiteral("127.0.0.1")});
    process.waitForFinished(120000);
    const QString out = QString::fromLocal8Bit(process.readAllStandardError());
    const QString line = out.section(u':', 1).trimmed();
    for (const QString &field : line.split(u' ', Qt::SkipEmptyParts)) {
        ++sample.sent;
        if (field != u"-")
            sample.roundTripsMs.push_back(field.toDouble());
    }
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    const int echoes = argc > 1 ? std::atoi(argv[1]) : 200;
    const int dropPercent = argc > 2 ? std::atoi(argv[2]) : 20;
    const int delayMs = argc > 3 ? std::atoi(argv[3]) : 20;
    const int jitterMs = argc > 4 ? std::atoi(argv[4]) : 10;
    if (!makeLossyNamespace(dropPercent)) {
        std::printf("cannot make the lossy namespace here (needs root, nftables), skipped\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    const Relay relay(delayMs, jitterMs);
    if (!relay.ok()) {
        std::printf("no raw socket for the relay, skipped\n");
        return 0;
    }
    QString pingState;
    const Sample monitor = monitorSample(echoes, pingState);
    const Sample fping = fpingSample(echoes);
    if (fping.sent == 0) {
        std::printf("fping is not installed or printed nothing, skipped\n");
        return 0;
    }
    // The noise of each figure: a share p of n has the deviation sqrt(p(1-p)/n); the
    // median of a uniform spread of width w over n values about w/(2 sqrt(n)).
    const double p = dropPercent / 100.0;
    const double lossTolerance = 3 * std::sqrt(2 * p * (1 - p) / echoes) * 100;
    const double answered = echoes * (1 - p);
    const double medianTolerance =
        3 * std::sqrt(2.0) * (2.0 * jitterMs) / (2 * std::sqrt(answered));
    const double lossDifference = std::abs(monitor.lossPercent() - fping.lossPercent());
    const double medianDifference = std::abs(monitor.medianMs() - fping.medianMs());
    std::printf("path: %d%% of the requests dropped, replies after %d ms +- %d ms\n", dropPercent,
                delayMs, jitterMs);
    std::printf("  monitor:  %d echoes, loss %5.1f %%, median %7.3f ms (%.3f to %.3f)\n",
                monitor.sent, monitor.lossPercent(), monitor.medianMs(), monitor.minMs(),
                monitor.maxMs());
    std::printf("            PingState %s\n", pingState.toUtf8().constData());
    std::printf("  fping -C: %d echoes, loss %5.1f %%, median %7.3f ms (%.3f to %.3f)\n",
                fping.sent, fping.lossPercent(), fping.medianMs(), fping.minMs(), fping.maxMs());
    std::printf("  loss differs by %.1f points (tolerance %.1f), median by %.3f ms "
                "(tolerance %.3f)\n",
                lossDifference, lossTolerance, medianDifference, medianTolerance);
    const bool agree = lossDifference <= lossTolerance && medianDifference <= medianTolerance;
    std::printf("  %s\n", agree ? "agree" : "DISAGREE");
    return agree ? 0 : 1;
}
