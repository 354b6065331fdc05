#include "dueevents.h"
#include "isolatednetwork.h"
#include "loopbacklistener.h"
#include "platform/openfilelimit.h"
#include "platform/pendingconnects.h"
#include "platform/tcpclient.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 5000;

// A loopback listener that takes one connection and never accepts it. With its queue
// full, the system drops every further connection request unanswered, so attempts on
// it stay pending as they do on a server that never answers.
class FullListener
{
public:
    FullListener()
    {
        quint16 port = 0;
        m_listener = ListenOnLoopback(0, port);
        if (m_listener < 0)
            return;
        const sockaddr_in address = LoopbackAddress(port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_filler, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            m_port = port;
    }
    ~FullListener()
    {
        for (int fd : {m_filler, m_accepted, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    quint16 port() const { return m_port; }
    // Takes the waiting connection, which makes room for one more.
    void acceptOne() { m_accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_accepted = -1;
    quint16 m_port = 0;
};

int enabledNotifiers(const QObject &root)
{
    int count = 0;
    for (const QSocketNotifier *notifier : root.findChildren<QSocketNotifier *>())
        count += notifier->isEnabled() ? 1 : 0;
    return count;
}

struct EventCounts
{
    int connects = 0;
    int errors = 0;
};

void countEvents(TcpClient &client, EventCounts &counts)
{
    QObject::connect(&client, &TcpClient::Connected, &client, [&counts] { ++counts.connects; });
    QObject::connect(&client, &TcpClient::Error, &client, [&counts] { ++counts.errors; });
}

// The sockets of the system still sending connection requests to 127.0.0.1 at the port
// (state SYN_SENT in /proc/net/tcp).
int ConnectingTo(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QString remote =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    int count = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields[2]) == remote && fields[3] == "02")
            ++count;
    }
    return count;
}

} // namespace

// A non-blocking socket connecting to 127.0.0.1 at the port; -1 unless the connect is
// in progress.
int startConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        && errno == EINPROGRESS)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Each watched attempt ends once, in the order its outcome comes: connected, or timed out
// at its own deadline, earliest first whatever the order of watching; one forgotten never.
TEST(PendingConnects, AttemptsEndOnceConnectedOrAtTheirOwnDeadline)
{
    FullListener listener;
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    ASSERT_NE(listener.port(), 0);
    struct Watched
    {
        const char *name;
        quint16 port;
        int timeoutMs;
    };
    const Watched watched[] = {{"late", listener.port(), 600},
                               {"forgotten", listener.port(), 100},
                               {"early", listener.port(), 200},
                               {"served", server.port(), 10000}};
    QStringList outcomes;
    std::vector<int> fds;
    quint64 forgotten = 0;
    for (const Watched &w : watched) {
        const int fd = startConnect(w.port);
        ASSERT_GE(fd, 0) << w.name;
        fds.push_back(fd);
        const quint64 ticket =
            PendingConnects::Watch(fd, w.timeoutMs, [&outcomes, name = w.name](int error) {
                outcomes << QStringLiteral("%1 %2").arg(QLatin1String(name),
                                                        error == ETIMEDOUT ? "timed out"
                                                        : error == 0       ? "connected"
                                                                           : "failed");
            });
        ASSERT_NE(ticket, 0u) << w.name;
        if (w.name == std::string("forgotten"))
            forgotten = ticket;
    }
    EXPECT_EQ(PendingConnects::Count(), 4);
    PendingConnects::Forget(forgotten);
    // The forgotten attempt's deadline lies before the last one's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.contains("late timed out"); }, WaitMs));
    // The connection is made at once, but a loop held up past the early deadline may end
    // that attempt first; the time-outs end earliest first whatever else is due.
    QStringList ended = outcomes;
    ended.sort();
    EXPECT_EQ(ended, QStringList({"early timed out", "late timed out", "served connected"}));
    EXPECT_LT(outcomes.indexOf("early timed out"), outcomes.indexOf("late timed out"));
    EXPECT_EQ(PendingConnects::Count(), 0);
    for (int fd : fds)
        ::close(fd);
}

// Thousands of attempts that go unanswered cost the event loop one notifier between
// them, not one each, and closing them ends them without a word.
TEST(PendingConnects, ThousandsOfPendingAttemptsShareOneNotifier)
{
    constexpr int Attempts = 2000;
    RaiseOpenFileLimit();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < Attempts + 200)
        GTEST_SKIP() << "too few open files allowed here";
    FullListener listener;
    ASSERT_NE(listener.port(), 0);
    const int applicationNotifiers = enabledNotifiers(*QCoreApplication::instance());

    QObject owner;
    EventCounts counts;
    std::vector<TcpClient *> clients;
    for (int i = 0; i < Attempts; ++i) {
        auto *client = new TcpClient(&owner);
        countEvents(*client, counts);
        ASSERT_TRUE(client->Connect(QStringLiteral("127.0.0.1"), listener.port()));
        clients.push_back(client);
    }
    RunDueEvents();
    int connecting = 0;
    for (const TcpClient *client : clients)
        connecting += client->State() == 6 ? 1 : 0;
    EXPECT_EQ(connecting, Attempts);
    EXPECT_EQ(PendingConnects::Count(), Attempts);
    EXPECT_EQ(enabledNotifiers(owner), 0);
    EXPECT_LE(enabledNotifiers(*QCoreApplication::instance()), applicationNotifiers + 1);

    for (TcpClient *client : clients)
        client->Close();
    EXPECT_EQ(PendingConnects::Count(), 0);
    RunDueEvents();
    EXPECT_EQ(counts.connects, 0);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(clients.front()->State(), 0);
}

// An attempt the server takes only after a while (its request resent once there is room)
// is handed over connected, and works as any other connection.
TEST(PendingConnects, AnAttemptAnsweredLateConnects)
{
    FullListener listener;
    ASSERT_NE(listener.port(), 0);
    TcpClient client;
    EventCounts counts;
    countEvents(client, counts);
    QSignalSpy connects(&client, &TcpClient::Connected);
    ASSERT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), listener.port()));
    RunDueEvents();
    EXPECT_EQ(client.State(), 6);
    listener.acceptOne();
    ASSERT_TRUE(connects.wait(WaitMs));
    EXPECT_EQ(client.State(), 7);
    EXPECT_EQ(client.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.RemotePort(), listener.port());
    EXPECT_TRUE(client.SendData(QByteArray("PING")));
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(PendingConnects::Count(), 0);
}

// An attempt dropped while pending, by Close or by the next Connect, leaves nothing
// behind: when its server would take it, no event of it arrives.
TEST(PendingConnects, AnAttemptDroppedWhilePendingRaisesNothingLater)
{
    FullListener listener;
    ASSERT_NE(listener.port(), 0);
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    TcpClient client;
    EventCounts counts;
    countEvents(client, counts);

    ASSERT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), listener.port()));
    client.Close();
    EXPECT_EQ(client.State(), 0);
    ASSERT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), listener.port()));
    ASSERT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts.connects > 0; }, WaitMs));
    // A dropped attempt still connecting would be resent into the room made now; the
    // system keeps none once its socket is closed.
    EXPECT_EQ(ConnectingTo(listener.port()), 0);
    listener.acceptOne();
    RunDueEvents();
    EXPECT_EQ(counts.connects, 1);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(client.State(), 7);
    EXPECT_EQ(client.RemotePort(), server.port());
}

// Qt's own socket and the client, one after the other, on the same target: the socket's
// error text, the client's and the client's state once failed, one a line.
std::string failuresOf(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy socketErrors(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(host, port);
    if (socketErrors.isEmpty() && !socketErrors.wait(WaitMs))
        return "no error from the socket";
    TcpClient client;
    QSignalSpy clientErrors(&client, &TcpClient::Error);
    client.Connect(host, port);
    if (!clientErrors.wait(WaitMs))
        return "no error from the client";
    return (QStringList{socket.errorString(), clientErrors.first().first().toString(),
                        QString::number(client.State())}
                .join(u'\n'))
        .toStdString();
}

// The client fails with the very text Qt's own socket gives for the same target. Names
// are looked up here (a forked child cannot start the resolver's threads); addresses
// without a route, or on routes that refuse, are tried in a network namespace with only
// a loopback and those routes.
struct FailureCase
{
    const char *name;
    const char *host;
    const char *description;
    bool inNamespace;
};

void PrintTo(const FailureCase &test, std::ostream *out)
{
    *out << test.name;
}

class PendingConnectsFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(PendingConnectsFailure, GivesTheSocketsOwnText)
{
    const FailureCase &test = GetParam();
    const QString host = QString::fromUtf8(test.host);
    std::string answer;
    if (test.inNamespace) {
        const IsolatedAnswer run = RunInNamespace({}, [&host]() -> std::string {
            for (const char *route : {"unreachable 10.8.0.0/16", "prohibit 10.7.0.0/16"}) {
                QStringList arguments = QString::fromLatin1(route).split(u' ');
                arguments.prepend(QStringLiteral("add"));
                arguments.prepend(QStringLiteral("route"));
                if (QProcess::execute(QStringLiteral("ip"), arguments) != 0)
                    return "no routes";
            }
            return failuresOf(host, 9); // nothing listens in a fresh namespace
        });
        if (!run.skipReason.isEmpty())
            GTEST_SKIP() << run.skipReason.toStdString();
        ASSERT_TRUE(run.answer) << run.failure.toStdString();
        answer = *run.answer;
    } else {
        answer = failuresOf(host, RefusedPort());
    }
    const QStringList lines = QString::fromStdString(answer).split(u'\n');
    ASSERT_EQ(lines.size(), 3) << answer;
    EXPECT_EQ(lines[0], QString::fromUtf8(test.description)) << "Qt's socket";
    EXPECT_EQ(lines[1], lines[0]) << "the client";
    EXPECT_EQ(lines[2], QStringLiteral("9")) << "the client's state";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PendingConnectsFailure,
    testing::Values(FailureCase{"RefusedIpv4", "127.0.0.1", "Connection refused", false},
                    FailureCase{"RefusedIpv6", "::1", "Connection refused", false},
                    FailureCase{"RefusedOnEveryAddressOfAName", "localhost", "Connection refused",
                                false},
                    FailureCase{"NameNotFound", "no such host", "Host not found", false},
                    FailureCase{"NoRoute", "10.9.0.2", "Network unreachable", true},
                    FailureCase{"UnreachableRoute", "10.8.0.2", "Host unreachable", true},
                    FailureCase{"ProhibitedRoute", "10.7.0.2", "Permission denied", true}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });
