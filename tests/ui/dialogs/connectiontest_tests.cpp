#include "namedchild.h"
#include "scriptedserver.h"

#include "store/statements.h"
#include "ui/dialogs/forminfo.h"
#include "ui/dialogs/formserver.h"
#include "ui/dialogs/formserverfields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An upper limit in milliseconds. Waiting ends as soon as the condition holds, so only a failing
// test takes this long.
constexpr int WaitMs = 5000;

// The one-shot connection test as the add dialog ("测试") and the detail dialog
// ("SOCKET测试") run it, against real loopback servers.
struct DialogKind
{
    const char *name;
    // A factory and not a finished dialog, because the table below is set up before a QApplication
    // exists, and widgets cannot be created without one. It also gives each test a fresh dialog.
    std::function<std::unique_ptr<QDialog>()> make;
    const char *testButton;
};

void PrintTo(const DialogKind &k, std::ostream *os)
{
    *os << k.name;
}

// The add dialog gets an empty list loader, which is enough because these tests press only its
// test button.
const DialogKind Kinds[] = {
    {"AddDialog", [] { return std::make_unique<FormServer>(ServerListLoader()); }, "CmdTest"},
    {"DetailDialog", [] { return std::make_unique<FormInfo>(); }, "Cmd_Send"},
};

class ConnectionTestTest : public ::testing::TestWithParam<DialogKind>
{
protected:
    void SetUp() override
    {
        dialog = GetParam().make();
        dialog->show();
    }

    void start(const QString &host, const QString &port, const QString &request)
    {
        Named<QLineEdit>(*dialog, "TextIPAddress")->setText(host);
        Named<QLineEdit>(*dialog, "TextPort")->setText(port);
        Named<ExactTextBox>(*dialog, "TextPostData")->setText(request);
        Named<QPushButton>(*dialog, GetParam().testButton)->click();
    }

    QString reply() const { return Named<ExactTextBox>(*dialog, "TextReplyData")->Text(); }
    QString state() const { return Named<QLabel>(*dialog, "lb_WskState")->text(); }
    // Any text ends the wait, so this relies on the dialog emptying the reply box when a test
    // starts.
    bool waitForReply() const
    {
        return QTest::qWaitFor([this] { return !reply().isEmpty(); }, WaitMs);
    }

    std::unique_ptr<QDialog> dialog;
};

TEST_P(ConnectionTestTest, ShowsTheFirstReplyOnlyAndTheStateLine)
{
    ScriptedServer server(ScriptedServer::Behaviour::AnswerTwice, "+PONG\r\n", "second part");
    const QString port = QString::number(server.port());
    // The port goes in with a blank before it and a letter after it, and the test still has to
    // connect: the field is read by its leading number.
    start(QStringLiteral("127.0.0.1"), u' ' + port + QStringLiteral("x"), QStringLiteral("PING"));
    // This has to be checked before any waiting, since the reply can fill the box once the event
    // loop runs.
    EXPECT_EQ(reply(), QString()) << "the reply box is cleared at the start";
    ASSERT_TRUE(waitForReply());
    EXPECT_EQ(server.received, "PING");
    QTest::qWait(400); // the second part has come and gone
    EXPECT_EQ(reply(), QStringLiteral("+PONG\r\n"));
    // The state line shows the port as the number that was read, without the blank and the letter
    // typed around it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state() == "SOCKET[IP:127.0.0.1:" + port + "] 状态:关闭"; }, WaitMs))
        << state().toStdString();
}

TEST_P(ConnectionTestTest, StateLineFollowsAnOpenConnection)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    const QString port = QString::number(server.port());
    start(QStringLiteral("127.0.0.1"), port, QStringLiteral("hello"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state() == "SOCKET[IP:127.0.0.1:" + port + "] 状态:已连接"; }, WaitMs))
        << state().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.received == "hello"; }, WaitMs));
}

TEST_P(ConnectionTestTest, AscFormSendsBytes)
{
    ScriptedServer server(ScriptedServer::Behaviour::Silent);
    // 72 and 105 are the codes of "H" and "i". The prefix works in small letters, and the later
    // "ASC", the empty piece and "x" add no bytes.
    start(QStringLiteral("127.0.0.1"), QString::number(server.port()),
          QStringLiteral("asc:72:ASC:105::x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.received.size() >= 2; }, WaitMs));
    // The wait above ends at two bytes; this pause gives surplus bytes time to arrive, so that the
    // exact comparison can catch them.
    QTest::qWait(50);
    EXPECT_EQ(server.received, "Hi");
}

struct FailureCase
{
    const char *name;
    QString host;
    QString port; // "refused": a port where nothing listens
    QString expectedReply;
    QString expectedStateName;
};

TEST_P(ConnectionTestTest, ReportsFailures)
{
    const FailureCase cases[] = {
        {"ClosedPort", QStringLiteral("127.0.0.1"), QStringLiteral("refused"),
         QStringLiteral("SOCKET错误：Connection refused"), QStringLiteral("错误")},
        // A name with blanks is refused by the resolver without any query going out.
        {"UnresolvableName", QStringLiteral("no such host"), QStringLiteral("80"),
         QStringLiteral("SOCKET错误：Host not found"), QStringLiteral("错误")},
        {"PortZero", QStringLiteral("127.0.0.1"), QStringLiteral("abc"),
         QStringLiteral("测试错误：Invalid port number"), QStringLiteral("错误")},
        {"PortTooLarge", QStringLiteral("127.0.0.1"), QStringLiteral("65536"),
         QStringLiteral("测试错误：Invalid port number"), QStringLiteral("错误")},
        {"NoHost", QString(), QStringLiteral("80"), QStringLiteral("测试错误：Host not found"),
         QStringLiteral("错误")},
    };
    for (const FailureCase &c : cases) {
        Named<ExactTextBox>(*dialog, "TextReplyData")->setText(QStringLiteral("old"));
        const QString port = c.port == u"refused" ? QString::number(RefusedPort()) : c.port;
        start(c.host, port, QStringLiteral("GET /"));
        ASSERT_TRUE(waitForReply()) << c.name;
        EXPECT_EQ(reply(), c.expectedReply) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return state().endsWith(c.expectedStateName); }, WaitMs))
            << c.name << " " << state().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ConnectionTestTest, ::testing::ValuesIn(Kinds),
                         [](const auto &info) { return std::string(info.param.name); });

// Only the detail dialog knows the hexadecimal form; the add dialog sends it as text.
TEST(ConnectionTestForms, HexFormOnlyInTheDetailDialog)
{
    struct HexCase
    {
        const char *name;
        bool detail;
        QString request;
        QByteArray sent;
    };
    const HexCase cases[] = {
        {"DetailHex", true, QStringLiteral("hex:48:49"), "HI"},
        {"DetailHexNoDigit", true, QStringLiteral("HEX:41:ZZ"), QByteArray("A\0", 2)},
        {"DetailAscWithEmptyPiece", true, QStringLiteral("ASC:65::66"), "AB"},
        {"DetailExactlyFour", true, QStringLiteral("ASC:"), "ASC:"},
        {"AddDialogHexIsText", false, QStringLiteral("HEX:48:49"), "HEX:48:49"},
    };
    for (const HexCase &c : cases) {
        ScriptedServer server(ScriptedServer::Behaviour::Silent);
        std::unique_ptr<QDialog> dialog;
        if (c.detail)
            dialog = std::make_unique<FormInfo>();
        else
            dialog = std::make_unique<FormServer>(ServerListLoader());
        dialog->show();
        Named<QLineEdit>(*dialog, "TextIPAddress")->setText(QStringLiteral("127.0.0.1"));
        Named<QLineEdit>(*dialog, "TextPort")->setText(QString::number(server.port()));
        Named<ExactTextBox>(*dialog, "TextPostData")->setText(c.request);
        Named<QPushButton>(*dialog, c.detail ? "Cmd_Send" : "CmdTest")->click();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return server.received.size() >= c.sent.size(); }, WaitMs))
            << c.name;
        QTest::qWait(50);
        EXPECT_EQ(server.received, c.sent) << c.name;
    }
}

// After "测试" brings a reply of several lines, the add dialog says what a reply worth
// saving is; the reply box keeps exactly what came.
TEST(ReplyHintTest, ASeveralLineReplyBringsTheHintAndTheBoxKeepsIt)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        bool hint;
    };
    const Case cases[] = {
        {"headers", "HTTP/1.1 200 OK\r\nDate: Sun, 03 Jan 2027 14:00:00 GMT\r\n\r\n", true},
        {"one line", "+PONG\r\n", false},
        {"one line without its end", "SSH-2.0-OpenSSH_9.2", false},
        {"bare line feeds", "220 ready\nsecond\n", true},
    };
    FormServer dialog{ServerListLoader()};
    dialog.show();
    const QLabel *hint = Named<QLabel>(dialog, "lbReplyHint");
    EXPECT_FALSE(hint->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(ScriptedServer::Behaviour::Answer, c.reply);
        Named<QLineEdit>(dialog, "TextIPAddress")->setText(QStringLiteral("127.0.0.1"));
        Named<QLineEdit>(dialog, "TextPort")->setText(QString::number(server.port()));
        Named<QPushButton>(dialog, "CmdTest")->click();
        EXPECT_FALSE(hint->isVisible()) << "a new test starts without it";
        const ExactTextBox *box = Named<ExactTextBox>(dialog, "TextReplyData");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Text().isEmpty(); }, WaitMs));
        EXPECT_EQ(box->Text(), QString::fromLatin1(c.reply));
        EXPECT_EQ(hint->isVisible(), c.hint);
    }
}

} // namespace
