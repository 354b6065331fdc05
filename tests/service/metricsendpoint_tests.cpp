// The metrics endpoint over real loopback connections: what it answers, whom it refuses,
// and the bounds on requests.

#include "config/servicesettings.h"
#include "httpget.h"
#include "service/metricsendpoint.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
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
    // An empty message means no error, which holds for a metrics service that is switched off as
    // well as for one that started. IsListening tells the two apart.
    EXPECT_EQ(endpoint.Start(listenOn(QString())), QString());
    EXPECT_FALSE(endpoint.IsListening());
}

TEST(MetricsEndpointTest, RefusesRemoteHostsWithoutPermissionAndToken)
{
    struct Case
    {
        const char *name;
        ServiceSettings settings;
        const char *messagePart;
    };
    // The first row lacks both permission and token and must be told about the permission, so that
    // check comes before the one for the token. Port 0 keeps the rows independent of which ports
    // are free.
    const Case cases[] = {
        {"no permission", listenOn(QStringLiteral("0.0.0.0:0")), "ALLOW_REMOTE=1"},
        {"no token", listenOn(QStringLiteral("0.0.0.0:0"), true), "TOKEN="},
        {"not an address", listenOn(QStringLiteral("everywhere")), "LISTEN=everywhere"},
    };
    for (const Case &c : cases) {
        MetricsEndpoint endpoint([] { return QByteArray(); });
        const QString message = endpoint.Start(c.settings);
        EXPECT_TRUE(message.startsWith(QStringLiteral("指标服务未启动："))) << c.name;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart)))
            << c.name << ": " << message.toStdString();
        EXPECT_FALSE(endpoint.IsListening()) << c.name;
    }
}

TEST(MetricsEndpointTest, PortInUseIsReported)
{
    QTcpServer taken;
    // Port 0 lets the system choose a free port, which this socket then holds until the test ends,
    // so the clash below is certain without a fixed port number.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    MetricsEndpoint endpoint([] { return QByteArray(); });
    const QString message =
        endpoint.Start(listenOn(QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())));
    EXPECT_TRUE(message.contains(QStringLiteral("无法监听"))) << message.toStdString();
}

// Serves on a loopback port chosen by the system and counts how often the metrics text is asked
// for. The endpoint lives in the test's own thread, so it can answer only while that thread runs
// an event loop.
class ServingEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running against an endpoint that has
        // no port.
        ASSERT_EQ(endpoint.Start(listenOn(QStringLiteral("127.0.0.1:0"))), QString());
        ASSERT_TRUE(endpoint.IsListening());
    }
    // Declared before the endpoint, so it is initialised before the callback can use it and
    // outlives the endpoint that holds the callback.
    int renders = 0;
    MetricsEndpoint endpoint{[this] {
        ++renders;
        return QByteArray("qorvinmon_servers 3\n");
    }};
};

TEST_F(ServingEndpointTest, AnswersMetricsAndNothingElse)
{
    struct Case
    {
        const char *request;
        int status;
    };
    // The path must match exactly once the query is cut off: /metrics?x=1 is served, but a
    // trailing slash or a dot segment makes it another path and gives 404. A known path with the
    // wrong method gives 405, and a line that is no request line gives 400.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 200},
        {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", 200},
        {"GET / HTTP/1.1\r\n\r\n", 404},
        {"GET /metrics/ HTTP/1.1\r\n\r\n", 404},
        {"GET /../metrics HTTP/1.1\r\n\r\n", 404},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
        {"BREW\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        const HttpAnswer answer = HttpExchange(endpoint.Port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.request;
    }
    const HttpAnswer answer = HttpGet(endpoint.Port(), "/metrics");
    EXPECT_TRUE(answer.head.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
    EXPECT_EQ(answer.body, "qorvinmon_servers 3\n");
    // Two rows of the table answer 200 and the last HttpGet is the third. The refused requests
    // must not cost a rendering.
    EXPECT_EQ(renders, 3);
}

TEST_F(ServingEndpointTest, RefusesAnOversizedRequestHead)
{
    // The padding alone is as long as the limit, and the request line, header name and line ends
    // add 34 bytes, so the head is too long whatever value the limit has.
    const QByteArray huge = "GET /metrics HTTP/1.1\r\nX-Pad: "
                            + QByteArray(MetricsEndpoint::MaxRequestHeadBytes, 'a') + "\r\n\r\n";
    EXPECT_EQ(HttpExchange(endpoint.Port(), huge).status, 431);
    EXPECT_EQ(renders, 0);
}

TEST_F(ServingEndpointTest, CutsOffAClientThatNeverFinishesItsRequest)
{
    QTcpSocket slow;
    QSignalSpy closed(&slow, &QTcpSocket::disconnected);
    slow.connectToHost(QHostAddress::LocalHost, endpoint.Port());
    ASSERT_TRUE(slow.waitForConnected(5000));
    // The empty line that ends a request head is left out, so the endpoint keeps waiting for more.
    slow.write("GET /metrics HTTP/1.1\r\n");
    // Waiting on the spy runs the event loop, which the endpoint's deadline needs as well. The
    // extra 5 s allow for a slow machine.
    EXPECT_TRUE(closed.wait(MetricsEndpoint::ConnectionDeadlineMs + 5000));
    EXPECT_EQ(renders, 0);
}

TEST_F(ServingEndpointTest, ClosesConnectionsBeyondTheLimitAndServesAgainLater)
{
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < MetricsEndpoint::MaxOpenConnections; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, endpoint.Port());
        // The system completes the handshake from the listen queue, so this succeeds before the
        // endpoint has accepted anything.
        ASSERT_TRUE(held.back()->waitForConnected(5000));
    }
    // The endpoint accepts the held connections once its event loop runs.
    QTcpSocket extra;
    QSignalSpy extraClosed(&extra, &QTcpSocket::disconnected);
    extra.connectToHost(QHostAddress::LocalHost, endpoint.Port());
    // The held connections were queued first and use up the limit, so the extra one is the one
    // that gets closed.
    EXPECT_TRUE(extraClosed.wait(5000));
    held.clear();
    // The endpoint learns of the closed sockets only through its event loop, so a first request
    // may still be turned away. Polling allows for that.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return HttpGet(endpoint.Port(), "/metrics").status == 200; }, 5000));
}

TEST(MetricsEndpointTokenTest, RemoteBindingNeedsTheBearerToken)
{
    MetricsEndpoint endpoint([] { return QByteArray("ok\n"); });
    ASSERT_EQ(endpoint.Start(listenOn(QStringLiteral("0.0.0.0:0"), true, QStringLiteral("s3cret"))),
              QString());
    struct Case
    {
        const char *headers;
        int status;
    };
    // The scheme must be Bearer, followed by a space and the whole token: s3cre, a mere beginning
    // of it, is refused. Blanks around the value and the case of the header's name do not matter.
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
        const HttpAnswer answer = HttpGet(endpoint.Port(), "/metrics", c.headers);
        EXPECT_EQ(answer.status, c.status) << c.headers;
        if (c.status == 401) {
            EXPECT_TRUE(answer.head.contains("WWW-Authenticate: Bearer")) << c.headers;
        }
    }
    // Even unknown paths tell nothing without the token.
    EXPECT_EQ(HttpGet(endpoint.Port(), "/other").status, 401);
}

} // namespace
