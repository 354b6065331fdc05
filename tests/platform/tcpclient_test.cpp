/*
 * Drives TcpClient against servers on the loopback and checks its signals, its state numbers and
 * the bytes that cross. Connect starts an attempt, and the tests then run the event loop, by a
 * spy's wait or by qWaitFor, until the outcome arrives; spies and handlers are therefore attached
 * before it. The states checked are 0 closed, 4 resolving, 6 connecting, 7 connected, 8 closed by
 * the peer and 9 failed. Where the point is that an event stays away, whatever is queued is
 * delivered before the spies are counted.
 */
#include "platform/tcpclient.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <variant>
#include <vector>

namespace {

// An upper bound, not a delay: each wait ends as soon as its condition holds, so only a failing
// test takes the full five seconds.
constexpr int WaitMs = 5000;

// Runs everything already queued for delivery, without waiting for anything new.
void deliverQueuedEvents()
{
    // Posted events, queued signals among them, go first; processEvents then handles sockets and
    // timers already due and returns without blocking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A server that sends a block of data to each client as it connects, then closes.
class SendingServer final : public QObject
{
public:
    explicit SendingServer(QByteArray data)
        : m_data(std::move(data))
    {
        // Port 0 lets the system pick a free one. Listening starts in the constructor, so port()
        // can be used as soon as the object exists.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every connection waiting; nextPendingConnection gives a null pointer once none
            // is left, which ends the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket comes as a child of m_server. As a child of this object it is deleted
                // with it, after the members are gone.
                socket->setParent(this);
                socket->write(m_data);
                socket->disconnectFromHost(); // after the data has gone out
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_data;
};

} // namespace

class TcpClientHost : public testing::TestWithParam<const char *>
{
};

TEST_P(TcpClientHost, ConnectsSendsAndReadsTheReply)
{
    ScriptedServer server(ScriptedServer::Behaviour::Answer, "HTTP/1.0 200 OK\r\n");
    TcpClient client;
    QString received;
    // The request goes out from inside the Connected signal, the earliest moment at which a send
    // can succeed.
    QObject::connect(&client, &TcpClient::Connected, &client,
                     [&client] { EXPECT_TRUE(client.SendData(QStringLiteral("GET /\r\n"))); });
    QObject::connect(&client, &TcpClient::DataArrival, &client,
                     [&] { received += client.GetData(); });
    QSignalSpy arrivals(&client, &TcpClient::DataArrival);
    QSignalSpy errors(&client, &TcpClient::Error);

    client.Connect(QString::fromLatin1(GetParam()), server.port());
    ASSERT_TRUE(arrivals.wait(WaitMs));
    EXPECT_EQ(received, QStringLiteral("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(server.received, QByteArray("GET /\r\n"));
    // The signal's argument is the number of bytes waiting, here 17. It can be compared with the
    // length of the text because each character of this reply is one byte.
    EXPECT_EQ(arrivals.first().first().toLongLong(), received.size());
    EXPECT_EQ(client.State(), 7);
    // Holds for both parameters: after connecting to "localhost" the client reports the address it
    // reached, not the name it was given.
    EXPECT_EQ(client.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.RemotePort(), server.port());
    EXPECT_EQ(errors.count(), 0);

    client.Close();
    EXPECT_EQ(client.State(), 0);
    // Closing ends both directions: reading gives empty text and sending returns false, with no
    // signal needed to learn of it.
    EXPECT_TRUE(client.GetData().isEmpty());
    EXPECT_FALSE(client.SendData(QByteArray("late")));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TcpClientHost, testing::Values("127.0.0.1", "localhost"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return info.index == 0 ? std::string("Address")
                                                    : std::string("HostName");
                         });

// What the server receives for a sequence of sends made in the Connected event.
using Send = std::variant<QString, QByteArray>;
struct RequestCase
{
    const char *name;
    // Each element becomes one SendData call, and its type picks the overload: QString is encoded
    // as text, QByteArray goes out as it is.
    std::vector<Send> sends;
    QByteArray expected;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of a dump of the
// struct's bytes.
void PrintTo(const RequestCase &test, std::ostream *out)
{
    *out << test.name;
}

class TcpClientRequest : public testing::TestWithParam<RequestCase>
{
};

TEST_P(TcpClientRequest, ServerReceivesTheBytes)
{
    const RequestCase &test = GetParam();
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    TcpClient client;
    QObject::connect(&client, &TcpClient::Connected, &client, [&] {
        // The generic lambda is instantiated for both alternatives, so each send reaches the
        // overload of its own type without a conversion.
        for (const Send &send : test.sends)
            EXPECT_TRUE(std::visit([&](const auto &data) { return client.SendData(data); }, send));
    });
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    // Waits for the length only, so wrong bytes show up in the comparison below, while missing
    // ones first use up the wait.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.received.size() >= test.expected.size(); }, WaitMs));
    EXPECT_EQ(server.received, test.expected);
}

// The code page case computes its expectation with the system's own encoder, so it holds under any
// encoding; in UTF-8 the text takes 3 + 3 + 1 = 7 bytes. The raw bytes need the explicit length 3,
// since the literal starts with a zero byte that would otherwise end it, and "A" stands in a
// literal of its own because \xff would take it as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Requests, TcpClientRequest,
    testing::Values(RequestCase{"PlainText", {QStringLiteral("PING")}, "PING"},
                    RequestCase{"MultiLineText",
                                {QStringLiteral("HELO monitor\r\nQUIT\r\n")},
                                "HELO monitor\r\nQUIT\r\n"},
                    RequestCase{"TextInTheSystemCodePage",
                                {QStringLiteral("状态?")},
                                QStringEncoder(QStringEncoder::System)(QStringLiteral("状态?"))},
                    RequestCase{"RawBytesOneSendEach",
                                {QByteArray(1, '\0'), QByteArray(1, '\xff'), QByteArray("A")},
                                QByteArray("\x00\xff"
                                           "A",
                                           3)}),
    [](const testing::TestParamInfo<RequestCase> &info) { return info.param.name; });

// The first reply can close the connection before the event loop runs again.
TEST(TcpClient, DataSentJustBeforeACloseStillGoesOut)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    TcpClient client;
    QObject::connect(&client, &TcpClient::Connected, &client, [&] {
        EXPECT_TRUE(client.SendData(QByteArray("LOGIN")));
        EXPECT_TRUE(client.SendData(QStringLiteral("QUIT")));
        // Runs in the same handler as both sends, before the event loop can write anything later
        // on, so Close must not discard what is still buffered. The server has to see all 5 + 4 =
        // 9 bytes, in order.
        client.Close();
    });
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.received.size() >= 9; }, WaitMs));
    EXPECT_EQ(server.received, QByteArray("LOGINQUIT"));
}

TEST(TcpClient, RefusedConnectionReportsTheSocketsText)
{
    TcpClient client;
    QSignalSpy errors(&client, &TcpClient::Error);
    QSignalSpy connects(&client, &TcpClient::Connected);
    client.Connect(QStringLiteral("127.0.0.1"), RefusedPort());
    ASSERT_TRUE(errors.wait(WaitMs));
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("Connection refused"));
    EXPECT_EQ(connects.count(), 0);
    // The failed state outlasts the Error signal; only Close, or a new Connect, leaves it.
    EXPECT_EQ(client.State(), 9);
    client.Close();
    EXPECT_EQ(client.State(), 0);
}

// A peer that closes without a word is no error: the client reports "closing", and the
// monitor counts the attempt as unanswered at its next run.
TEST(TcpClient, PeerClosingAtOnceRaisesNoEvent)
{
    ScriptedServer server(ScriptedServer::Behaviour::CloseAtOnce);
    TcpClient client;
    QSignalSpy connects(&client, &TcpClient::Connected);
    QSignalSpy arrivals(&client, &TcpClient::DataArrival);
    QSignalSpy errors(&client, &TcpClient::Error);
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    // No signal tells of the peer's close, so the state is polled until it says 8.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.State() == 8; }, WaitMs));
    deliverQueuedEvents();
    EXPECT_EQ(connects.count(), 1);
    EXPECT_EQ(arrivals.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    // State 8 already refuses data, although the client has not been closed on this side yet.
    EXPECT_FALSE(client.SendData(QStringLiteral("too late")));
    client.Close();
    EXPECT_EQ(client.State(), 0);
}

// A reset is a failure with its reason, unlike an orderly close.
TEST(TcpClient, PeerResettingAtOnceIsAnError)
{
    ScriptedServer server(ScriptedServer::Behaviour::ResetAtOnce);
    TcpClient client;
    QSignalSpy arrivals(&client, &TcpClient::DataArrival);
    QSignalSpy errors(&client, &TcpClient::Error);
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(errors.wait(WaitMs));
    // This wording is the client's, and the state becomes 9 rather than the 8 of an orderly close.
    EXPECT_EQ(errors.first().first().toString(),
              QStringLiteral("connection is reset by remote side"));
    EXPECT_EQ(arrivals.count(), 0);
    EXPECT_EQ(client.State(), 9);
    client.Close();
    EXPECT_EQ(client.State(), 0);
}

TEST(TcpClient, ReadsAMegabyteSentBeforeThePeerCloses)
{
    QByteArray block(1 << 20, '\0');
    // The letters repeat every 26 bytes, which divides no power of two. A lost or swapped chunk of
    // 4096 bytes, for instance, shifts the pattern by 14 letters and fails the comparison.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    SendingServer server(block);
    TcpClient client;
    QString received;
    QObject::connect(&client, &TcpClient::DataArrival, &client,
                     [&] { received += client.GetData(); });
    QSignalSpy errors(&client, &TcpClient::Error);
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= block.size(); }, WaitMs));
    EXPECT_EQ(received.toLatin1(), block);
    // The close may be noticed only after the last data has been read, so it gets a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.State() == 8; }, WaitMs));
    deliverQueuedEvents();
    EXPECT_EQ(errors.count(), 0);
}

TEST(TcpClient, CloseAndConnectDropTheQueuedErrorOfTheEarlierAttempt)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    TcpClient client;
    QSignalSpy errors(&client, &TcpClient::Error);
    QSignalSpy connects(&client, &TcpClient::Connected);

    // A refused loopback connect fails inside the call, its error already queued.
    client.Connect(QStringLiteral("127.0.0.1"), RefusedPort());
    // Comes before the event loop has run, so the queued error is still undelivered; delivering
    // the queue next would expose one that Close left behind.
    client.Close();
    deliverQueuedEvents();
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(client.State(), 0);

    client.Connect(QStringLiteral("127.0.0.1"), RefusedPort());
    // The second Connect must drop the queued error just as Close does. The same spy counts across
    // both halves, so it has to stay at zero throughout.
    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(connects.wait(WaitMs));
    deliverQueuedEvents();
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(client.State(), 7);
}

// Requests that cannot even start are refused by the call: no event follows, and the
// client stays closed.
struct InvalidRequest
{
    const char *name;
    const char *host;
    // A double, so that fractions, NaN and values out of range reach Connect's own check instead
    // of being converted on the way.
    double port;
    const char *description;
};

void PrintTo(const InvalidRequest &test, std::ostream *out)
{
    *out << test.name;
}

class TcpClientInvalid : public testing::TestWithParam<InvalidRequest>
{
};

TEST_P(TcpClientInvalid, IsRefusedAtOnceWithoutAnEvent)
{
    const InvalidRequest &test = GetParam();
    TcpClient client;
    QSignalSpy errors(&client, &TcpClient::Error);
    QSignalSpy connects(&client, &TcpClient::Connected);
    EXPECT_FALSE(client.Connect(QString::fromLatin1(test.host), test.port));
    EXPECT_EQ(client.LastError(), QString::fromLatin1(test.description));
    EXPECT_EQ(client.State(), 0);
    // Gives an event that is not queued yet, but would come slightly later, time to show itself.
    QTest::qWait(50);
    deliverQueuedEvents();
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(connects.count(), 0);
    EXPECT_EQ(client.State(), 0);

    // The same client is used again, which shows that a refused request leaves it fit for a valid
    // one.
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    EXPECT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), server.port()));
    EXPECT_TRUE(client.LastError().isEmpty()) << "a connect that starts clears the reason";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TcpClientInvalid,
    testing::Values(InvalidRequest{"EmptyHost", "", 80, "Host not found"},
                    InvalidRequest{"PortZero", "127.0.0.1", 0, "Invalid port number"},
                    InvalidRequest{"PortAboveRange", "127.0.0.1", 65536, "Invalid port number"},
                    InvalidRequest{"NegativePort", "127.0.0.1", -1, "Invalid port number"},
                    InvalidRequest{"FractionalPort", "127.0.0.1", 80.5, "Invalid port number"},
                    InvalidRequest{"PortNotANumber", "127.0.0.1",
                                   std::numeric_limits<double>::quiet_NaN(),
                                   "Invalid port number"}),
    [](const testing::TestParamInfo<InvalidRequest> &info) { return info.param.name; });

TEST(TcpClient, AFloodIsReadAtMostOneBufferAtATime)
{
    // Two megabytes at once, as a server that floods sends them.
    SendingServer server(QByteArray(2 << 20, 'x'));
    TcpClient client;
    qsizetype largest = 0;
    qsizetype total = 0;
    QObject::connect(&client, &TcpClient::DataArrival, &client, [&] {
        // One GetData call per signal: its size is what a single arrival hands over, while the
        // total shows that nothing of the 2097152 bytes is held back.
        const qsizetype size = client.GetData().size();
        largest = qMax(largest, size);
        total += size;
    });
    ASSERT_TRUE(client.Connect(QStringLiteral("127.0.0.1"), server.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return total >= (2 << 20); }, WaitMs));
    EXPECT_LE(largest, TcpClient::MaxArrivalBytes);
    EXPECT_GT(largest, 0);
}

TEST(TcpClient, StateNumbersFollowTheConnection)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    TcpClient client;
    QSignalSpy connects(&client, &TcpClient::Connected);
    EXPECT_EQ(client.State(), 0);
    client.Close(); // harmless when closed
    EXPECT_EQ(client.State(), 0);

    client.Connect(QStringLiteral("localhost"), server.port());
    // Read before the event loop runs again, while the lookup of the name is still open. An
    // address needs no lookup, so the Connect below goes straight to 6.
    EXPECT_EQ(client.State(), 4); // resolving host
    ASSERT_TRUE(connects.wait(WaitMs));
    EXPECT_EQ(client.State(), 7);

    client.Connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(client.State(), 6); // connecting
    // wait counts only signals emitted from now on, so the first connection's entry in the spy
    // cannot satisfy it.
    ASSERT_TRUE(connects.wait(WaitMs));
    EXPECT_EQ(client.State(), 7);
    client.Close();
    EXPECT_EQ(client.State(), 0);
}
