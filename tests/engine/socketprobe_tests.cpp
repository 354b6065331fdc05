/*
 * Runs MonitorEngine and its TcpClient connections against loopback sockets and checks what one
 * probe attempt leaves behind in the table and on the screen. A test lists a row with addRow,
 * which also creates the row's client, begins an attempt with startAttempt, and then lets events
 * run until a cell or the server shows the outcome. Checks therefore come after such a wait,
 * because connecting, sending and grading go on while events run. Later tests move, remove or
 * reload rows between those steps, to show that a reply follows its server and not a row position.
 */
#include "dueevents.h"
#include "engine/colorbands.h"
#include "engine/monitorengine.h"
#include "loopbacklistener.h"
#include "platform/tcpclient.h"
#include "recordingscreen.h"
#include "scriptedserver.h"
#include "table/timestamp.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <linux/tcp.h> // the kernel's tcp_info, with its segment counts
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Behaviour = ScriptedServer::Behaviour;

// Status of a row whose request has gone out and whose reply is still to come. Tests that want a
// graded row list it as transient; the silent-server tests expect it to stay.
const QString sentWaiting = QStringLiteral("已发送数据包,等待回应...");

// Googletest builds a new fixture object for each test, so the table starts empty and the reply
// and error counters start afresh.
class SocketProbeTest : public ::testing::Test
{
protected:
    // Returns the row's position, which counts from 1, so the first row is named row1. replyErr is
    // the error count the row starts with: from 4, a correct reply brings it to 0 and a failure to
    // 5.
    int addRow(quint16 port, const QString &request, const QString &expected,
               const QString &replyErr = QStringLiteral("0"))
    {
        MonitorTable &t = engine.Table();
        // The row count is read before the append, so the first row gets the text 1.
        const int i = t.AppendRow(QString::number(t.RowCount() + 1), true);
        t.SetCellText(i, Column::DisplayName, QStringLiteral("row%1").arg(i));
        t.SetCellText(i, Column::IPAddress, QStringLiteral("127.0.0.1"));
        t.SetCellText(i, Column::Port, QString::number(port));
        t.SetCellText(i, Column::Status, QStringLiteral("初始化完成"));
        t.SetCellText(i, Column::ReplyTime, QStringLiteral("0"));
        t.SetCellText(i, Column::ReplyErr, replyErr);
        // A marker: a graded reply replaces this tooltip with the accumulated count, while a
        // refused connection leaves it, which lets the tests tell the two paths apart.
        t.SetCellToolTip(i, Column::ReplyErr, QStringLiteral("before"));
        t.SetCellText(i, Column::PostData, request);
        t.SetCellText(i, Column::ReplyData, expected);
        // startAttempt dereferences the client found for this row, so the client has to exist
        // before an attempt begins.
        engine.CreateConnection(i);
        return i;
    }

    // What a task run does for a row before the probe's events arrive.
    void startAttempt(int i)
    {
        // The row must exist and still have its client, as both the client pointer and the port
        // cell are dereferenced here. Closing first ends whatever an earlier attempt left on the
        // same client.
        MonitorTable &t = engine.Table();
        TcpClient *client = engine.Connection(i);
        client->Close();
        client->Connect(QStringLiteral("127.0.0.1"), t.CellText(i, Column::Port)->toDouble());
        t.SetCellText(i, Column::Status, QStringLiteral("正在尝试连接服务器"));
        // While an attempt is pending this cell holds its start time, recognisable by the colon. A
        // graded reply turns it into a duration such as 12ms; a refused connection leaves the
        // stamp in place.
        t.SetCellText(i, Column::ReplyTime, NowStamp());
    }

    QString cell(int i, Column key) { return engine.Table().CellText(i, key).value_or("<none>"); }

    // Lets events run until the status is none of those listed, for at most 5 seconds, and returns
    // false if it never changes. An intermediate status left out of the list ends the wait early,
    // so callers name each one the row may pass through.
    bool waitForStatusOtherThan(int i, const QStringList &transient)
    {
        return QTest::qWaitFor([&] { return !transient.contains(cell(i, Column::Status)); }, 5000);
    }

    // Declared before the engine, which is constructed with a reference to it; members are
    // destroyed in reverse order, so the screen outlives the engine.
    RecordingScreen screen;
    MonitorEngine engine{screen};
};

// One scripted reply and the state it must leave in a row that started with initialErr failures.
struct GradeCase
{
    // Becomes the last part of the test's name, so it may hold only characters that googletest
    // accepts there.
    const char *name;
    Behaviour behaviour;
    QByteArray reply;
    // The part sent after the first one by AnswerTwice; empty in the other cases.
    QByteArray second;
    QString expected;
    QString initialErr;
    QString status; // exact Status afterwards
    QString replyErr;
    QString replyErrTip;
    // The grade of this attempt: 1 after a failure, 0 after a correct reply. The colour bands are
    // worked out from it.
    QString tag;
    // Expected iSockErrCount. A wrong answer counts here too, although the connection itself
    // worked.
    qint16 sockErrors;
};

// Googletest finds this by argument-dependent lookup and prints the case name in its messages in
// place of a dump of the object's bytes.
void PrintTo(const GradeCase &c, std::ostream *os)
{
    *os << c.name;
}

class GradeTest : public SocketProbeTest, public ::testing::WithParamInterface<GradeCase>
{
};

// The expected text has to occur somewhere in the reply, whatever the case of the letters. The
// server's closedByClient count shows that the client hangs up after grading, for right and wrong
// replies alike.
TEST_P(GradeTest, FirstReplyIsGradedByCaseInsensitiveContainment)
{
    const GradeCase &c = GetParam();
    ScriptedServer server(c.behaviour, c.reply, c.second);
    const int i = addRow(server.port(), QStringLiteral("hi"), c.expected, c.initialErr);
    startAttempt(i);
    ASSERT_TRUE(waitForStatusOtherThan(i, {QStringLiteral("正在尝试连接服务器"), sentWaiting}));
    // Once the client has closed the connection, a second part can change nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedByClient == 1; }, 5000));

    EXPECT_EQ(cell(i, Column::Status), c.status);
    EXPECT_EQ(cell(i, Column::ReplyErr), c.replyErr);
    EXPECT_EQ(engine.Table().CellToolTip(i, Column::ReplyErr), c.replyErrTip);
    EXPECT_EQ(engine.Table().CellTag(i, Column::ReplyErr), c.tag);
    // The tooltip keeps the reply as it was graded: for AnswerTwice that is hel, without the lo
    // that follows.
    EXPECT_EQ(engine.Table().CellToolTip(i, Column::ReplyData), QString::fromUtf8(c.reply));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+ms$")).match(cell(i, Column::ReplyTime)).hasMatch())
        << cell(i, Column::ReplyTime).toStdString();
    // Counts answers received, not correct ones, so a wrong reply gives 1 as well.
    EXPECT_EQ(engine.Table().iReplyCount, 1);
    EXPECT_EQ(engine.Table().iSockErrCount, c.sockErrors);
}

// CaseDiffers finds hello in HELLO WORLD and resets the count from 4 to 0; WrongReply raises it
// from 2 to 3 and sets the tag. OnlyFirstPartGraded fails because hel alone does not contain
// hello, even though lo would complete it. An empty expected text is contained in any reply, so
// data of any kind passes. ServerSpeaksFirst shows that a greeting is graded just as an answer to
// the request is.
INSTANTIATE_TEST_SUITE_P(
    Replies, GradeTest,
    ::testing::Values(GradeCase{"CaseDiffers",
                                Behaviour::Answer,
                                "HELLO WORLD\r\nmore lines\r\n",
                                {},
                                QStringLiteral("hello"),
                                QStringLiteral("4"),
                                QStringLiteral("已收到正确的回应包"),
                                QStringLiteral("0"),
                                QStringLiteral("累计错误数:0"),
                                QStringLiteral("0"),
                                0},
                      GradeCase{"WrongReply",
                                Behaviour::Answer,
                                "nope",
                                {},
                                QStringLiteral("hello"),
                                QStringLiteral("2"),
                                QStringLiteral("应答包错误：nope"),
                                QStringLiteral("3"),
                                QStringLiteral("累计错误数:3"),
                                QStringLiteral("1"),
                                1},
                      GradeCase{"OnlyFirstPartGraded", Behaviour::AnswerTwice, "hel", "lo",
                                QStringLiteral("hello"), QStringLiteral("0"),
                                QStringLiteral("应答包错误：hel"), QStringLiteral("1"),
                                QStringLiteral("累计错误数:1"), QStringLiteral("1"), 1},
                      GradeCase{"EmptyExpectedMatchesAnyData",
                                Behaviour::Answer,
                                "anything",
                                {},
                                QString(),
                                QStringLiteral("1"),
                                QStringLiteral("已收到正确的回应包"),
                                QStringLiteral("0"),
                                QStringLiteral("累计错误数:0"),
                                QStringLiteral("0"),
                                0},
                      GradeCase{"ServerSpeaksFirst",
                                Behaviour::GreetFirst,
                                "220 ftp ready\r\n",
                                {},
                                QStringLiteral("220"),
                                QStringLiteral("0"),
                                QStringLiteral("已收到正确的回应包"),
                                QStringLiteral("0"),
                                QStringLiteral("累计错误数:0"),
                                QStringLiteral("0"),
                                0}),
    [](const auto &info) { return std::string(info.param.name); });

// Without a reply the row is neither graded nor counted as failed; recording a time-out is left to
// a later task run.
TEST_F(SocketProbeTest, SilentServerLeavesTheAttemptPending)
{
    ScriptedServer server(Behaviour::Silent);
    const int i = addRow(server.port(), QStringLiteral("ping"), QStringLiteral("pong"));
    startAttempt(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received == "ping"; }, 5000));
    // Handles whatever is already due, so that a change following the request would show before
    // the cells are checked.
    RunDueEvents();
    EXPECT_EQ(cell(i, Column::Status), sentWaiting);
    EXPECT_TRUE(cell(i, Column::ReplyTime).contains(u':')) << "still a start stamp";
    EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("0"));
}

// Covers the failure path without any reply, and the warning raised when the error count reaches
// its limit.
TEST_F(SocketProbeTest, RefusedConnectionCountsAnErrorAndKeepsTheStamp)
{
    quint16 closedPort = 0;
    {
        // Port 0 makes the system choose a free port. The listener is destroyed at the end of this
        // block, which leaves a port number that nobody listens on, so connecting to it is
        // refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const int i = addRow(closedPort, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("4"));
    // The row starts at 4 failures, so this one makes 5 and equals the limit; the warning comes on
    // reaching the limit, not on passing it.
    engine.Settings().iReplyLim = 5;
    startAttempt(i);
    // Only the connecting status is waited through: a refused connection never gets as far as
    // sending, so the waiting status here would be an error and makes the check below fail.
    ASSERT_TRUE(waitForStatusOtherThan(i, {QStringLiteral("正在尝试连接服务器")}));
    EXPECT_EQ(cell(i, Column::Status), QStringLiteral("SOCKET错误:Connection refused"));
    EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("5"));
    EXPECT_EQ(engine.Table().CellTag(i, Column::ReplyErr), QStringLiteral("1"));
    EXPECT_EQ(engine.Table().CellToolTip(i, Column::ReplyErr), QStringLiteral("before"));
    EXPECT_TRUE(cell(i, Column::ReplyTime).contains(u':'));
    EXPECT_EQ(engine.Table().iSockErrCount, 1);
    ASSERT_EQ(screen.messages.size(), 1u) << "the fifth failure reaches the threshold";
    EXPECT_EQ(screen.messages[0].second, QStringLiteral("注意:服务器测试返回异常"));
    EXPECT_EQ(screen.messages[0].first,
              QStringLiteral("IP:127.0.0.1\r\n状态:SOCKET错误:Connection refused"));
}

// Only the correct grade is ruled out, and which other status the row ends with is left open. A
// close without data is not an answer, so the reply counter stays at 0.
TEST_F(SocketProbeTest, ServerClosingAtOnceNeverGradesTheRowCorrect)
{
    ScriptedServer server(Behaviour::CloseAtOnce);
    const int i = addRow(server.port(), QStringLiteral("x"), QStringLiteral("y"));
    startAttempt(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 1; }, 5000));
    RunDueEvents();
    EXPECT_NE(cell(i, Column::Status), QStringLiteral("已收到正确的回应包"));
    EXPECT_EQ(engine.Table().iReplyCount, 0);
}

// A reset is reported in the run that met it, not graded a time-out one run later.
TEST_F(SocketProbeTest, ServerResettingAtOnceCountsASocketError)
{
    ScriptedServer server(Behaviour::ResetAtOnce);
    const int i = addRow(server.port(), QStringLiteral("x"), QStringLiteral("y"));
    startAttempt(i);
    // The request may or may not have gone out before the reset is noticed, so both statuses are
    // waited through.
    ASSERT_TRUE(waitForStatusOtherThan(
        i, {QStringLiteral("正在尝试连接服务器"), QStringLiteral("已发送数据包,等待回应...")}));
    EXPECT_EQ(cell(i, Column::Status),
              QStringLiteral("SOCKET错误:connection is reset by remote side"));
    EXPECT_EQ(cell(i, Column::ReplyErr), QStringLiteral("1"));
    EXPECT_EQ(engine.Table().CellTag(i, Column::ReplyErr), QStringLiteral("1"));
    EXPECT_EQ(engine.Table().iSockErrCount, 1);
}

// The reply arrives in more than one piece, but the first is enough: it contains XXX when case is
// ignored. Waiting for the client's close makes sure that no later piece can still be counted.
TEST_F(SocketProbeTest, MegabyteReplyIsReadOnceAndGraded)
{
    const QByteArray big(1024 * 1024, 'x');
    ScriptedServer server(Behaviour::Answer, big);
    const int i = addRow(server.port(), QStringLiteral("send"), QStringLiteral("XXX"));
    startAttempt(i);
    ASSERT_TRUE(waitForStatusOtherThan(i, {QStringLiteral("正在尝试连接服务器"), sentWaiting}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedByClient == 1; }, 5000));
    EXPECT_EQ(cell(i, Column::Status), QStringLiteral("已收到正确的回应包"));
    EXPECT_EQ(engine.Table().iReplyCount, 1) << "later chunks of the same connection are not read";
}

// The expected pong never occurs in a row of x, so the reply is graded wrong and its text lands in
// the status, where its length can be measured.
TEST_F(SocketProbeTest, FloodIsGradedOnItsFirstBufferOnly)
{
    ScriptedServer server(Behaviour::Answer, QByteArray(2 * 1024 * 1024, 'x'));
    const int i = addRow(server.port(), QStringLiteral("send"), QStringLiteral("pong"));
    startAttempt(i);
    ASSERT_TRUE(waitForStatusOtherThan(i, {QStringLiteral("正在尝试连接服务器"), sentWaiting}));
    const QString wrong = QStringLiteral("应答包错误：");
    ASSERT_TRUE(cell(i, Column::Status).startsWith(wrong));
    // Each x is one byte and one QString character, so the characters after the prefix can be
    // compared directly with the limit in bytes.
    EXPECT_LE(cell(i, Column::Status).size() - wrong.size(), TcpClient::MaxArrivalBytes);
    EXPECT_EQ(engine.Table().CellToolTip(i, Column::ReplyData),
              cell(i, Column::Status).mid(wrong.size()))
        << "the tooltip shows the same bounded first reply";
}

// A request as typed in the table and the bytes it must become on the wire.
struct RequestCase
{
    const char *name;
    QString request;
    QByteArray bytes; // what the server receives
};

void PrintTo(const RequestCase &c, std::ostream *os)
{
    *os << c.name;
}

class RequestBytesTest : public SocketProbeTest, public ::testing::WithParamInterface<RequestCase>
{
};

// Silent keeps the connection waiting, so the received bytes can be collected without a reply
// ending the attempt.
TEST_P(RequestBytesTest, ServerReceivesTheEncodedRequest)
{
    const RequestCase &c = GetParam();
    ScriptedServer server(Behaviour::Silent);
    const int i = addRow(server.port(), c.request, QStringLiteral("ok"));
    startAttempt(i);
    // The row reaches this status even when the request encodes to no bytes at all, as ASC:X does,
    // so it can be awaited in every case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(i, Column::Status) == sentWaiting; }, 5000));
    // With no bytes expected there is no arrival to wait for; the due events that run afterwards
    // still give unexpected bytes a chance to show.
    if (!c.bytes.isEmpty()) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.received.size() >= c.bytes.size(); }, 5000));
    }
    RunDueEvents();
    // Compared as hex so that bytes such as 00 and ff stay readable in a failure message.
    EXPECT_EQ(server.received.toHex(' '), c.bytes.toHex(' '));
}

// After the ASC prefix, in either case, pieces between colons are decimal byte values: 72 and 73
// give HI. Empty pieces, a repeated ASC and pieces that are not numbers add nothing, so ASC:X
// sends no bytes, while ASC: with nothing after it goes out as plain text. The byte-limit case
// passes the length 3 explicitly because its first byte is zero and would otherwise end the
// literal. Chinese text goes out in the local 8-bit encoding.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestBytesTest,
    ::testing::Values(
        RequestCase{"PlainText", QStringLiteral("hello"), "hello"},
        RequestCase{"MultiLine", QStringLiteral("GET / HTTP/1.0\r\nHost: x\r\n\r\n"),
                    "GET / HTTP/1.0\r\nHost: x\r\n\r\n"},
        RequestCase{"AscCodes", QStringLiteral("ASC:72:73"), "HI"},
        RequestCase{"AscLowerCaseEmptyPiece", QStringLiteral("asc:72::73"), "HI"},
        RequestCase{"AscRepeatedPrefix", QStringLiteral("ASC:72:ASC:73"), "HI"},
        RequestCase{"AscAloneIsText", QStringLiteral("ASC:"), "ASC:"},
        RequestCase{"AscNotANumberSendsNothing", QStringLiteral("ASC:X"), ""},
        RequestCase{"AscByteLimits", QStringLiteral("ASC:0:255:10"), QByteArray("\x00\xff\x0a", 3)},
        RequestCase{"ChineseText", QStringLiteral("你好"), QStringLiteral("你好").toLocal8Bit()}),
    [](const auto &info) { return std::string(info.param.name); });

// A listening socket of the test's own, for what the kernel saw of a connection.
class SegmentCountingServer
{
public:
    SegmentCountingServer()
        : m_listener(ListenOnLoopback(4, m_port))
    {}
    ~SegmentCountingServer()
    {
        // The connection exists only once segmentsFor has accepted one, so -1 stands for a
        // descriptor that was never opened.
        for (int fd : {m_connection, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    quint16 port() const { return m_port; }

    // Segments that reached the server once `bytes` bytes have, or -1 when they never do.
    int segmentsFor(int bytes)
    {
        // The flags apply to the accepted socket, not to the listener. Non-blocking matters
        // because recv below must return at once: the client in this same process can send only
        // while events run.
        if (m_listener >= 0)
            m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (m_connection < 0)
            return -1;
        const bool arrived = QTest::qWaitFor(
            [&] {
                // MSG_PEEK leaves the bytes queued, so each poll sees everything that has arrived
                // so far and not just the newest part. An empty queue gives -1, which keeps the
                // wait going. At most 256 bytes can be seen, so larger values of bytes would never
                // be reached.
                char buffer[256];
                return ::recv(m_connection, buffer, sizeof buffer, MSG_PEEK) >= bytes;
            },
            5000);
        tcp_info info{};
        socklen_t size = sizeof info;
        if (!arrived || ::getsockopt(m_connection, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
            return -1;
        // The kernel's count includes segments without data, such as those of the handshake, so it
        // means something only when compared with the count of a similar connection.
        return int(info.tcpi_segs_in);
    }

private:
    // Must stay declared before m_listener. Members are initialised in declaration order, and
    // ListenOnLoopback fills in the port while m_listener is being initialised; the other way
    // round, the = 0 would wipe it out.
    quint16 m_port = 0;
    int m_listener = -1;
    int m_connection = -1;
};

// A request of character codes leaves in one piece, as a text request does. Sent a
// character at a time, its tail could still wait in the system's queue when the
// server's answer makes the monitor close, and the close would drop it (a database
// server then logs the login as aborted).
TEST_F(SocketProbeTest, CharacterCodeRequestLeavesInOnePieceLikeText)
{
    // Each call uses its own server, row and connection, so the two counts start from the same
    // state. The 5 is the length of hello, which both requests encode.
    const auto segments = [this](const QString &request) {
        SegmentCountingServer server;
        const int i = addRow(server.port(), request, QStringLiteral("ok"));
        startAttempt(i);
        return server.segmentsFor(5);
    };
    const int asText = segments(QStringLiteral("hello"));
    // A failed measurement returns -1, and two of those would compare equal, so the first count
    // has to be a real one.
    ASSERT_GT(asText, 0);
    // 104, 101, 108, 108 and 111 are the character codes of hello, so both connections carry the
    // same bytes and differ only in how the request was written.
    EXPECT_EQ(segments(QStringLiteral("ASC:104:101:108:108:111")), asText);
}

// Rows move between connecting and replying; the reply must grade its own server.
struct MoveCase
{
    const char *name;
    // Called after the attempt has begun and before the test waits for events, so the reply finds
    // the rows already rearranged.
    std::function<void(MonitorTable &)> move;
};

class ReplyAfterAMoveTest : public SocketProbeTest, public ::testing::WithParamInterface<MoveCase>
{
};

// Two silent neighbours surround the asked row, so a reply delivered to the wrong row would turn
// up in one of them.
TEST_P(ReplyAfterAMoveTest, LandsOnTheServerThatWasAsked)
{
    ScriptedServer silent(Behaviour::Silent);
    ScriptedServer answering(Behaviour::Answer, "pong");
    addRow(silent.port(), QStringLiteral("a"), QStringLiteral("pong"));
    const int asked = addRow(answering.port(), QStringLiteral("b"), QStringLiteral("pong"));
    addRow(silent.port(), QStringLiteral("c"), QStringLiteral("pong"));
    startAttempt(asked);
    GetParam().move(engine.Table());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.closedByClient == 1; }, 5000));
    // The position in asked may be out of date after the move, so rows are recognised by display
    // name. Comparing each condition with isAsked checks both that the asked row has the reply and
    // that no other row does.
    for (int p = 1; p <= engine.Table().RowCount(); ++p) {
        const bool isAsked = cell(p, Column::DisplayName) == QStringLiteral("row2");
        EXPECT_EQ(cell(p, Column::Status) == QStringLiteral("已收到正确的回应包"), isAsked)
            << p << " " << cell(p, Column::DisplayName).toStdString();
        EXPECT_EQ(cell(p, Column::ReplyTime).endsWith(u"ms"), isAsked) << p;
        EXPECT_EQ(engine.Table().CellToolTip(p, Column::ReplyData) == QStringLiteral("pong"),
                  isAsked)
            << p;
    }
}

// Removing row 1 takes the asked row from position 2 to 1. The descending sort gives row3, row2,
// row1, so its neighbours change places around it.
INSTANTIATE_TEST_SUITE_P(
    Moves, ReplyAfterAMoveTest,
    ::testing::Values(MoveCase{"RowAboveRemoved", [](MonitorTable &t) { t.RemoveRow(1); }},
                      MoveCase{"SortedDescending",
                               [](MonitorTable &t) {
                                   t.SortBy(ColumnPosition(Column::DisplayName), true);
                               }},
                      MoveCase{"SortedByPostData",
                               [](MonitorTable &t) {
                                   // Rows 1 to 3 now hold y, z and c, so the ascending sort orders
                                   // them row3, row1, row2 and takes the asked row from position 2
                                   // to 3.
                                   t.SetCellText(2, Column::PostData, QStringLiteral("z"));
                                   t.SetCellText(1, Column::PostData, QStringLiteral("y"));
                                   t.SortBy(ColumnPosition(Column::PostData), false);
                               }}),
    [](const auto &info) { return std::string(info.param.name); });

// Removing a row in the middle of an attempt must close its client and leave no trace in the
// remaining row or in the counters.
TEST_F(SocketProbeTest, RemovedRowTakesItsConnectionAlong)
{
    // The server speaks first, so a connection left open would be answered.
    ScriptedServer answering(Behaviour::GreetFirst, "pong");
    addRow(answering.port(), QStringLiteral("a"), QStringLiteral("pong"));
    const int second = addRow(answering.port(), QStringLiteral("b"), QStringLiteral("pong"));
    startAttempt(second);
    engine.Table().RemoveRow(second);
    // Any event of the removed row that landed on the remaining one would overwrite this text.
    engine.Table().SetCellText(1, Column::Status, QStringLiteral("untouched"));
    // The count has dropped from 2 to 1 before events run again: the connection goes with the row,
    // not at some later clean-up.
    EXPECT_EQ(engine.LiveConnectionCount(), 1);
    // The greeting reaches a connection already closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.closedByClient == 1; }, 5000));
    EXPECT_EQ(engine.Table().RowCount(), 1);
    EXPECT_EQ(cell(1, Column::Status), QStringLiteral("untouched"));
    EXPECT_EQ(engine.Table().iReplyCount, 0);
    EXPECT_EQ(engine.Table().iSockErrCount, 0);
}

// Two of three rows answer. 2/3 is 66.67 percent, shown as 66 because the fraction is cut off and
// not rounded. The panels list counts from 0, so panel two is at index 1.
TEST_F(SocketProbeTest, PanelTwoCountsRepliesWithAFlooredPercentage)
{
    ScriptedServer answering(Behaviour::Answer, "pong");
    ScriptedServer silent(Behaviour::Silent);
    const int a = addRow(answering.port(), QStringLiteral("a"), QStringLiteral("pong"));
    const int b = addRow(answering.port(), QStringLiteral("b"), QStringLiteral("pong"));
    const int c = addRow(silent.port(), QStringLiteral("c"), QStringLiteral("pong"));
    for (int i : {a, b, c})
        startAttempt(i);
    // Two closes by the client mean that both answers have been read and graded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.closedByClient == 2; }, 5000));
    EXPECT_EQ(screen.panels[1], QStringLiteral("SOCKET回应:2/3[66%]"));
    EXPECT_EQ(screen.colorCalls, 0) << "not every row answered";
}

// The colours are drawn when the last outstanding answer is counted, which happens before that
// row's new tag is written. The drawing therefore still uses the tag of the run before.
TEST_F(SocketProbeTest, ColoursDrawnWhenAllAnsweredShowThePreviousGradeOfTheLastRow)
{
    ScriptedServer answering(Behaviour::Answer, "pong");
    const int i = addRow(answering.port(), QStringLiteral("a"), QStringLiteral("pong"));
    engine.Table().SetCellTag(i, Column::ReplyErr, QStringLiteral("1")); // failed in the last run
    std::vector<RowBand> drawn;
    // Takes the bands at the moment the engine asks for colours; computed after the wait, they
    // would already show the new grade.
    screen.onSetColor = [&] { drawn = ComputeColorBands(engine.Table()); };
    startAttempt(i);
    ASSERT_TRUE(waitForStatusOtherThan(i, {QStringLiteral("正在尝试连接服务器"), sentWaiting}));
    ASSERT_EQ(screen.colorCalls, 1);
    ASSERT_EQ(drawn.size(), 1u);
    // At drawing time the tag was still 1, hence red; once the correct reply is graded, the same
    // computation gives no band.
    EXPECT_EQ(drawn[0], RowBand::Red);
    EXPECT_EQ(ComputeColorBands(engine.Table())[0], RowBand::None);
}

// The client being released is the one whose event is still being handled, so its destruction has
// to wait until that handling is over. The status noted at destruction tells which came first.
TEST_F(SocketProbeTest, ReloadWhileAReplyIsHandledReleasesTheClientSafely)
{
    ScriptedServer greeting(Behaviour::GreetFirst, "pong");
    const int i = addRow(greeting.port(), QStringLiteral("a"), QStringLiteral("pong"));
    // A reload clicked while the reply handler lets events run releases every client,
    // the one whose event is being handled included.
    bool reloaded = false;
    QString statusWhenDestroyed = QStringLiteral("not destroyed");
    // Panel 2 is rewritten while a reply is handled, which makes this callback a hook into the
    // middle of the handler. The flag keeps the reload to one.
    screen.onPanelText = [&](int panel) {
        if (panel != 2 || reloaded)
            return;
        reloaded = true;
        // Queued and not called directly, so the reload runs when events are next processed, as a
        // click would.
        QTimer::singleShot(0, &engine, [&] {
            // Connected before the release, because after CreateConnection the same slot holds the
            // new client. If the old one died too early, the status noted here would not yet be
            // the correct grade.
            QObject::connect(engine.Connection(i), &QObject::destroyed,
                             [&] { statusWhenDestroyed = cell(i, Column::Status); });
            engine.ReleaseConnection(i);
            engine.CreateConnection(i);
        });
    };
    // Inside a running event loop, as in the program.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { startAttempt(i); });
    QTimer poll;
    // Two things must have happened, in either order: the reply was counted and the old client was
    // destroyed. Leaving the loop sooner would miss one of them.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (engine.Table().iReplyCount == 1
            && statusWhenDestroyed != QStringLiteral("not destroyed"))
            loop.quit();
    });
    poll.start(10);
    // Ends the loop after 5 seconds in any case, so a client that is never destroyed makes the
    // checks below fail and does not hang the test.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(cell(i, Column::Status), QStringLiteral("已收到正确的回应包"));
    EXPECT_EQ(statusWhenDestroyed, QStringLiteral("已收到正确的回应包"))
        << "the released client lives until its handler has finished";
    // The old client is gone and its replacement is the one that counts.
    EXPECT_EQ(engine.LiveConnectionCount(), 1);
}

// No attempt is started, so port 1 is never contacted. Creating a connection for a slot with a
// live client keeps that client, so pointers to it stay valid; a released slot gives a null
// pointer.
TEST_F(SocketProbeTest, ReleasedConnectionsAreNotReusedAndCreateReusesLiveOnes)
{
    addRow(1, QStringLiteral("a"), QStringLiteral("b"));
    addRow(1, QStringLiteral("a"), QStringLiteral("b"));
    TcpClient *first = engine.Connection(1);
    engine.CreateConnection(1);
    EXPECT_EQ(engine.Connection(1), first);
    EXPECT_EQ(engine.LiveConnectionCount(), 2);
    engine.ReleaseConnection(1);
    engine.ReleaseConnection(7); // no such slot: nothing happens
    EXPECT_EQ(engine.Connection(1), nullptr);
    EXPECT_EQ(engine.LiveConnectionCount(), 1);
}

} // namespace
