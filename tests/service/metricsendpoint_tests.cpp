// The metrics endpoint over real loopback connections: what it answers, whom it refuses,
// and the bounds on requests.

#include "config/servicesettings.h"
#include "httpget.h"
#include "service/metricsendpoint.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Fills the three metrics fields and leaves the rest of the settings at their defaults. Naming
// just an address therefore gives the strictest case: no remote permission and an empty token.
ServiceSettings listenOn(const QString &listen, bool allowRemote = false, const QString &token = {})
{
    ServiceSettings settings;
    settings.metricsListen = listen;
    settings.metricsAllowRemote = allowRemote;
    settings.metricsToken = token;
    return settings;
}

TEST(ListenAddressTest, ReadsHostAndPort)
{
    struct Case
    {
        const char *text;
        bool valid;
        const char *host;
        quint16 port;
    };
    const Case cases[] = {
        {"127.0.0.1:9863", true, "127.0.0.1", 9863},
        {" localhost:80 ", true, "127.0.0.1", 80},
        {"[::1]:9863", true, "::1", 9863},
        {"0.0.0.0:1", true, "0.0.0.0", 1},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"::1:9863", false, "", 0},
        {":9863", false, "", 0},
        {"example.org:9863", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
    };
    for (const Case &c : cases) {
        const auto address = ParseListenAddress(QString::fromUtf8(c.text));
        EXPECT_EQ(address.has_value(), c.valid) << c.text;
        // An empty optional must not be dereferenced, and a text that parsed against expectation
        // has no host or port to compare with.
        if (address && c.valid) {
            EXPECT_EQ(address->host, QHostAddress(QString::fromUtf8(c.host))) << c.text;
            EXPECT_EQ(address->port, c.port) << c.text;
        }
    }
}

TEST(MetricsEndpointTest, EmptyListenStaysOff)
{
    MetricsEndpoint endpoint([] { return QByteArray(); });
    EXPECT_EQ(endpoint.start(listenOn(QString())), QString());
    EXPECT_FALSE(endpoint.isListening());
}

TEST(MetricsEndpointTest, RefusesRemoteHostsWithoutPermissionAndToken)
{
    struct Case
    {
        const char *name;
        ServiceSettings settings;
        const char *messagePart;
    };
    const Case cases[] = {
        {"no permission", listenOn(QStringLiteral("0.0.0.0:0")), "ALLOW_REMOTE=1"},
        {"no token", listenOn(QStringLiteral("0.0.0.0:0"), true), "TOKEN="},
        {"not an address", listenOn(QStringLiteral("everywhere")), "LISTEN=everywhere"},
    };
    for (const Case &c : cases) {
        MetricsEndpoint endpoint([] { return QByteArray(); });
        const QString message = endpoint.start(c.settings);
        EXPECT_TRUE(message.startsWith(QStringLiteral("指标服务未启动："))) << c.name;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart)))
            << c.name << ": " << message.toStdString();
        EXPECT_FALSE(endpoint.isListening()) << c.name;
    }
}

TEST(MetricsEndpointTest, PortInUseIsReported)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    MetricsEndpoint endpoint([] { return QByteArray(); });
    const QString message =
        endpoint.start(listenOn(QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())));
    EXPECT_TRUE(message.contains(QStringLiteral("无法监听"))) << message.toStdString();
}

// Deadlines short enough that a test sees them pass without waiting.
MetricsEndpoint::Limits shortLimits()
{
    MetricsEndpoint::Limits limits;
    limits.firstByteMs = 60;
    limits.headMs = 150;
    limits.answerMs = 300;
    return limits;
}

class ServingEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        endpoint.setLimits(shortLimits());
        endpoint.setReady([this] { return ready; });
        ASSERT_EQ(endpoint.start(listenOn(QStringLiteral("127.0.0.1:0"))), QString());
        ASSERT_TRUE(endpoint.isListening());
    }
    int renders = 0;
    bool ready = true;
    MetricsEndpoint endpoint{[this] {
        ++renders;
        return QByteArray("qorvinmon_servers 3\n");
    }};
};

TEST_F(ServingEndpointTest, AnswersItsPathsAndNothingElse)
{
    struct Case
    {
        const char *request;
        int status;
        const char *bodyPart;
    };
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 200, "qorvinmon_servers 3\n"},
        {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", 200, "qorvinmon_servers 3\n"},
        {"GET / HTTP/1.1\r\n\r\n", 200, "<a href=\"/metrics\">"},
        {"GET /-/healthy HTTP/1.1\r\n\r\n", 200, "healthy"},
        {"GET /-/ready HTTP/1.1\r\n\r\n", 200, "ready"},
        {"GET /index.html HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /metrics/ HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /../metrics HTTP/1.1\r\n\r\n", 404, ""},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405, ""},
        {"BREW\r\n\r\n", 400, ""},
    };
    for (const Case &c : cases) {
        const HttpAnswer answer = HttpExchange(endpoint.port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.request;
        EXPECT_TRUE(answer.body.contains(c.bodyPart)) << c.request << answer.body.toStdString();
    }
    const HttpAnswer answer = HttpGet(endpoint.port(), "/metrics");
    EXPECT_TRUE(answer.head.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
    EXPECT_EQ(answer.body, "qorvinmon_servers 3\n");
    EXPECT_EQ(renders, 3);
}

TEST_F(ServingEndpointTest, HeadAnswersAsGetWithoutTheBody)
{
    const HttpAnswer head = HttpExchange(endpoint.port(), "HEAD /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.head.contains("Content-Length: 20")) << head.head.toStdString();
    EXPECT_TRUE(head.head.contains("Content-Type: text/plain; version=0.0.4"));
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(HttpExchange(endpoint.port(), "HEAD /-/healthy HTTP/1.1\r\n\r\n").status, 200);
}

TEST_F(ServingEndpointTest, ReadyOnlyOnceTheServerListIsLoaded)
{
    ready = false;
    EXPECT_EQ(HttpGet(endpoint.port(), "/-/ready").status, 503);
    EXPECT_EQ(HttpGet(endpoint.port(), "/-/healthy").status, 200);
    ready = true;
    EXPECT_EQ(HttpGet(endpoint.port(), "/-/ready").status, 200);
}

TEST_F(ServingEndpointTest, RefusesAnOversizedRequestHead)
{
    const QByteArray huge = "GET /metrics HTTP/1.1\r\nX-Pad: "
                            + QByteArray(MetricsEndpoint::MaxRequestHeadBytes, 'a') + "\r\n\r\n";
    EXPECT_EQ(HttpExchange(endpoint.port(), huge).status, 431);
    EXPECT_EQ(renders, 0);
}

// A client connects, sends what the case says and is closed by the endpoint.
TEST_F(ServingEndpointTest, CutsOffClientsThatMissADeadline)
{
    struct Case
    {
        const char *name;
        QByteArray first; // sent at once
        int dripMs;       // then one more byte every dripMs, 0: nothing more
    };
    const Case cases[] = {
        {"idle", {}, 0},
        {"half a head", "GET /metrics HTTP/1.1\r\n", 0},
        {"dripping", "GET /metrics HTTP/1.1\r\n", 20},
    };
    for (const Case &c : cases) {
        QTcpSocket slow;
        QSignalSpy closed(&slow, &QTcpSocket::disconnected);
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, [&] { slow.write("X"); });
        slow.connectToHost(QHostAddress::LocalHost, endpoint.port());
        ASSERT_TRUE(slow.waitForConnected(5000));
        slow.write(c.first);
        if (c.dripMs > 0)
            drip.start(c.dripMs);
        EXPECT_TRUE(closed.wait(5000)) << c.name;
        EXPECT_EQ(endpoint.openConnections(), 0) << c.name;
    }
    EXPECT_EQ(renders, 0);
}

TEST_F(ServingEndpointTest, AClientThatNeverReadsItsAnswerIsCutOff)
{
    MetricsEndpoint big([] { return QByteArray(64 * 1024 * 1024, 'x'); });
    big.setLimits(shortLimits());
    ASSERT_EQ(big.start(listenOn(QStringLiteral("127.0.0.1:0"))), QString());
    QTcpSocket reader;
    reader.setReadBufferSize(1024);
    reader.connectToHost(QHostAddress::LocalHost, big.port());
    ASSERT_TRUE(reader.waitForConnected(5000));
    reader.write("GET /metrics HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.openConnections() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return big.openConnections() == 0; }, 5000));
}

// Idle and dripping clients that reconnect as soon as they are closed hold every
// connection they can get; a scrape still gets through.
class Attackers
{
public:
    Attackers(quint16 port, int idle, int dripping)
        : m_port(port)
    {
        for (int i = 0; i < idle + dripping; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *s = socket.get();
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] { connect(s); });
            QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write("GET /metrics"); });
            m_sockets.push_back(std::move(socket));
            if (i >= idle)
                m_dripping.push_back(s);
            connect(s);
        }
        QObject::connect(&m_drip, &QTimer::timeout, [this] {
            for (QTcpSocket *s : m_dripping)
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write("X-Drip: 1\r\n");
        });
        m_drip.start(20);
    }
    ~Attackers()
    {
        for (auto &socket : m_sockets)
            socket->disconnect();
    }
    qint64 reconnects() const { return m_reconnects; }

private:
    void connect(QTcpSocket *s)
    {
        ++m_reconnects;
        s->abort();
        s->connectToHost(QHostAddress::LocalHost, m_port);
    }
    quint16 m_port;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    std::vector<QTcpSocket *> m_dripping;
    QTimer m_drip;
    qint64 m_reconnects = 0;
};

// One GET /metrics from a loopback source address of the test's choosing.
int scrapeFrom(const QHostAddress &source, quint16 port, const QByteArray &headers, int limitMs)
{
    QTcpSocket socket;
    if (!socket.bind(source))
        return -1;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET /metrics HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                          limitMs);
    received += socket.readAll();
    return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
}

TEST(MetricsEndpointAttackTest, IdleAndDrippingClientsDoNotKeepAScrapeOut)
{
    constexpr int AnswerWithinMs = 2000;
    const QString token = QStringLiteral("0123456789abcdef-token");
    for (const bool withToken : {false, true}) {
        MetricsEndpoint endpoint([] { return QByteArray("qorvinmon_servers 3\n"); });
        endpoint.setLimits(shortLimits());
        ASSERT_EQ(endpoint.start(listenOn(QStringLiteral("127.0.0.1:0"), false,
                                          withToken ? token : QString())),
                  QString());
        Attackers attackers(endpoint.port(), 16, 16);
        QTest::qWait(50);
        const QByteArray authorization =
            withToken ? "Authorization: Bearer " + token.toUtf8() + "\r\n" : QByteArray();
        for (int scrape = 0; scrape < 4; ++scrape) {
            EXPECT_EQ(
                scrapeFrom(QHostAddress::LocalHost, endpoint.port(), authorization, AnswerWithinMs),
                200)
                << "token " << withToken << " scrape " << scrape;
            QTest::qWait(60);
        }
        EXPECT_GT(attackers.reconnects(), 64) << "the attackers were never closed";
    }
}

// More hostile sockets from one address than its cap allows push out only each other.
TEST(MetricsEndpointAttackTest, OnePeerAtItsCapDoesNotCrowdOutAnother)
{
    MetricsEndpoint endpoint([] { return QByteArray("qorvinmon_servers 3\n"); });
    MetricsEndpoint::Limits limits = shortLimits();
    limits.maxConnectionsPerPeer = 8;
    limits.maxConnections = 12;
    endpoint.setLimits(limits);
    ASSERT_EQ(endpoint.start(listenOn(QStringLiteral("127.0.0.1:0"))), QString());
    Attackers attackers(endpoint.port(), 12, 12);
    QTest::qWait(50);
    for (int scrape = 0; scrape < 5; ++scrape) {
        EXPECT_EQ(scrapeFrom(QHostAddress(QStringLiteral("127.0.0.2")), endpoint.port(), {}, 2000),
                  200)
            << scrape;
        EXPECT_LE(endpoint.openConnections(), limits.maxConnections);
    }
}

TEST(MetricsEndpointAsyncTest, AnswersWhenTheBodyIsReadyAndForgetsClosedClients)
{
    std::vector<MetricsEndpoint::Reply> waiting;
    MetricsEndpoint endpoint(MetricsEndpoint::Body(
        [&](const MetricsEndpoint::Reply &reply) { waiting.push_back(reply); }));
    endpoint.setLimits(shortLimits());
    ASSERT_EQ(endpoint.start(listenOn(QStringLiteral("127.0.0.1:0"))), QString());
    // The first client leaves before its text is ready.
    {
        QTcpSocket leaving;
        leaving.connectToHost(QHostAddress::LocalHost, endpoint.port());
        ASSERT_TRUE(leaving.waitForConnected(5000));
        leaving.write("GET /metrics HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.size() == 1; }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return endpoint.openConnections() == 0; }, 5000));
    QTimer::singleShot(20, [&] {
        for (const auto &reply : waiting)
            reply("late\n");
    });
    const HttpAnswer answer = HttpGet(endpoint.port(), "/metrics");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "late\n");
}

TEST(MetricsEndpointTokenTest, RemoteBindingNeedsTheBearerToken)
{
    MetricsEndpoint endpoint([] { return QByteArray("ok\n"); });
    ASSERT_EQ(endpoint.start(listenOn(QStringLiteral("0.0.0.0:0"), true, QStringLiteral("s3cret"))),
              QString());
    struct Case
    {
        const char *headers;
        int status;
    };
    const Case cases[] = {
        {"", 401},
        {"Authorization: Bearer wrong\r\n", 401},
        {"Authorization: Bearer s3cre\r\n", 401},
        {"Authorization: Basic czNjcmV0\r\n", 401},
        {"Authorization: Bearer s3cret\r\n", 200},
        {"authorization:   Bearer s3cret  \r\n", 200},
        {"Authorization: bearer s3cret\r\n", 200}, // the scheme's case does not matter
        {"Authorization: BEARER s3cret\r\n", 200},
        {"Authorization: BEARER S3CRET\r\n", 401}, // the token's does
        {"Authorization: Bearers3cret\r\n", 401},
    };
    for (const Case &c : cases) {
        const HttpAnswer answer = HttpGet(endpoint.port(), "/metrics", c.headers);
        EXPECT_EQ(answer.status, c.status) << c.headers;
        if (c.status == 401) {
            EXPECT_TRUE(answer.head.contains("WWW-Authenticate: Bearer")) << c.headers;
        }
    }
    // Even unknown paths tell nothing without the token.
    EXPECT_EQ(HttpGet(endpoint.port(), "/other").status, 401);
}

} // namespace
