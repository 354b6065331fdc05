/*
 * Checks how an echo reply becomes a block of CRLF-separated lines, and how the server information
 * dialog shows that block and lays itself out. Hand-built EchoReply and EchoRun values go straight
 * into PingReport and PingSeriesReport, so those texts can be compared whole. The loopback tests
 * go the long way: setServer, a click on Cmd_Ping, then the lines read back from TextReplyData;
 * they skip where ICMP sockets cannot be had. Layout is tested twice, as plain arithmetic on twips
 * in LayOutInfo and on a live window after a resize.
 */
#include "focuschain.h"
#include "icmpsockets.h"
#include "isolatednetwork.h"
#include "namedchild.h"

#include "config/twips.h"
#include "store/statements.h"
#include "ui/dialogs/forminfo.h"
#include "ui/dialogs/formserverfields.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds a successful reply around the given bytes. The size is passed separately because a
// payload such as "ab\0cd" holds a NUL of its own. DataSize stays 10 whatever the size, so the
// cases differ in EchoData alone.
EchoReply echoWithData(const char *data, size_t size)
{
    EchoReply reply;
    reply.Status = 0;
    reply.RoundTripTime = 3;
    reply.Ttl = 64;
    reply.DataSize = 10;
    // Clearing first leaves a NUL behind a short payload; the std::min keeps a long one inside the
    // array.
    std::memset(reply.EchoData, 0, sizeof reply.EchoData);
    std::memcpy(reply.EchoData, data, std::min(size, sizeof reply.EchoData));
    return reply;
}

// The lines shared by the successful cases, matching the numbers set in echoWithData. It ends
// without a line break because a data line brings its own "\r\n" in front.
const QString Head =
    QStringLiteral("Status:ip success\r\nIP:192.0.2.1\r\nTime:3 ms\r\nTTL:64\r\nSize:10 bytes");

TEST(PingReport, DataLineFollowsTheNulRules)
{
    struct Case
    {
        const char *name;
        EchoReply reply;
        QString expected;
    };
    // Status is left at its default, which has to read as success for the expected text to be
    // Head.
    EchoReply full;
    std::memset(full.EchoData, 'x', sizeof full.EchoData); // no NUL anywhere
    full.Ttl = 64;
    full.RoundTripTime = 3;
    full.DataSize = 10;
    EchoReply failed;
    failed.Status = 11010;
    // Printed as 4294967295, the largest 32-bit unsigned number. Ttl and DataSize keep their
    // defaults and appear as 0.
    failed.RoundTripTime = NoReplyRoundTripTime;
    const Case cases[] = {
        {"Payload", echoWithData("My Request", 10),
         Head + QStringLiteral("\r\nSended Data:My Request")},
        {"StopsAtTheFirstNul", echoWithData("ab\0cd", 5),
         Head + QStringLiteral("\r\nSended Data:ab")},
        {"NoData", echoWithData("", 0), Head},
        {"NoNulAtAll", full, Head},
        {"FailedEcho", failed,
         QStringLiteral("Status:ip req timed out\r\nIP:192.0.2.1\r\nTime:4294967295 ms\r\nTTL:0"
                        "\r\nSize:0 bytes")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PingReport(QStringLiteral("192.0.2.1"), c.reply), c.expected) << c.name;
}

TEST(PingReport, AddressThatCannotBeSentToIsABadDestination)
{
    // The refusal comes back as a status inside the reply, so the ordinary report can print it.
    // Just the first two lines are compared; the address is repeated there as it was given.
    const QString report = PingReport(QStringLiteral("1..3.4"), PingOnce(QStringLiteral("1..3.4")));
    EXPECT_TRUE(report.startsWith(QStringLiteral("Status:ip bad destination\r\nIP:1..3.4\r\n")))
        << report.toStdString();
}

TEST(FormInfo, PingTestOnLoopback)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    FormInfo dialog;
    dialog.show();
    // "old reply" stands in the box before the click. The six-line check below would fail if the
    // new block were added to it instead of replacing it.
    dialog.setServer({QStringLiteral("local"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                      QString(), QStringLiteral("old reply")});
    Named<QPushButton>(dialog, "Cmd_Ping")->click();
    const QStringList lines =
        Named<ExactTextBox>(dialog, "TextReplyData")->Text().split(QStringLiteral("\r\n"));
    // Has to be an ASSERT: with fewer lines the indexing below would run past the end of the list.
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Status:ip success"));
    EXPECT_EQ(lines[1], QStringLiteral("IP:127.0.0.1"));
    // Accepts a plain decimal number without leading zeros: "0" and "12" match, "012" does not.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Time:(0|[1-9][0-9]*) ms$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("TTL:64"));
    EXPECT_EQ(lines[4], QStringLiteral("Size:10 bytes"));
    EXPECT_EQ(lines[5], QStringLiteral("Sended Data:My Request"));
}

TEST(FormInfo, PingTestOfASilentAddress)
{
    IsolatedNetwork network;
    network.ignoreEchoes = true;
    // The lambda just fetches the reply; the report is built out here from run.echo, so PingReport
    // itself runs in the test proper.
    const IsolatedRun run = RunIsolated(network, [] {
        ChildEcho echo;
        echo.reply = PingOnce(QStringLiteral("127.0.0.1"));
        return echo;
    });
    // Asked before run.echo, so that a machine which cannot run the isolated network gives a skip
    // and not a failure.
    if (!run.skipReason.isEmpty())
        GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.echo) << run.failure.toStdString();
    EXPECT_EQ(PingReport(QStringLiteral("127.0.0.1"), run.echo->reply),
              QStringLiteral("Status:ip req timed out\r\nIP:127.0.0.1\r\nTime:4294967295 ms\r\n"
                             "TTL:0\r\nSize:0 bytes"));
}

TEST(FormInfo, DesignAndTabOrder)
{
    FormInfo dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("服务器详细信息"));
    // Sizes are designed in twips, 1440 to the inch. At 96 dpi that is 15 twips per pixel, which
    // makes the dialog 390 by 376 pixels.
    const double tpp = TwipsPerPixel(dialog.logicalDpiX());
    EXPECT_EQ(dialog.width(), TwipsToPixels(5850, tpp));
    EXPECT_EQ(dialog.height(), TwipsToPixels(5640, tpp));
    EXPECT_EQ(Named<QLabel>(dialog, "lb_WskState")->text(), QStringLiteral("SOCKET状态:"));
    EXPECT_EQ(Named<QLabel>(dialog, "Label2")->text(), QStringLiteral("I   P地址:"));
    EXPECT_EQ(Named<QWidget>(dialog, "TextPort")->parentWidget(),
              Named<QGroupBox>(dialog, "Frame1"));
    // Shown before Escape is pressed; in a dialog that was never shown, the last check would pass
    // without proving anything.
    dialog.show();

    const QStringList order = TabOrder(dialog, Named<QWidget>(dialog, "CmdCancel"));
    EXPECT_EQ(order, QStringList({"CmdCancel", "TextDisplayName", "TextIPAddress", "TextPort",
                                  "TextPostData", "TextReplyData", "Cmd_Ping", "Cmd_Send"}));

    // Esc does what the close box does.
    QTest::keyClick(Named<QWidget>(dialog, "TextPort"), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FormInfoLayout, FollowsTheWindowAndSkipsNegativeSizes)
{
    // Rectangles in twips, in the order Frame1, TextPostData, TextReplyData, lb_WskState,
    // CmdCancel. The text boxes are placed relative to the frame, the label and the button
    // relative to the window.
    const InfoLayout design{QRectF(50, 0, 5775, 4935), QRectF(1320, 1320, 4335, 900),
                            QRectF(1320, 2280, 4335, 1620), QRectF(120, 5160, 4500, 300),
                            QRectF(4680, 5040, 1095, 495)};
    // 9000 sets the frame's width (less 200), 8880 the button's right edge (less 100), and 7000
    // the frame's height, less the button's 495 and another 100, which gives 6405. The label and
    // the button then hang 100 and 50 below that edge.
    const InfoLayout large = LayOutInfo(design, 9000, 8880, 7000);
    EXPECT_EQ(large.Frame1, QRectF(50, 0, 8800, 7000 - 495 - 100));
    EXPECT_EQ(large.TextPostData, QRectF(1320, 1320, 8800 - 1320 - 100, 900));
    EXPECT_EQ(large.TextReplyData, QRectF(1320, 2280, 8800 - 1320 - 100, 6405 - 2280 - 100));
    EXPECT_EQ(large.lb_WskState, QRectF(120, 6405 + 100, 4500, 300));
    EXPECT_EQ(large.CmdCancel, QRectF(8880 - 1095 - 100, 6405 + 50, 1095, 495));

    // Too small: sizes that would be negative stay, positions still follow.
    const InfoLayout tiny = LayOutInfo(design, 150, 100, 400);
    // The frame would get 150 - 200 = -50 by 400 - 595 = -195, so it keeps 5775 by 4935. The boxes
    // are then measured from the kept frame: 5775 - 1320 - 100 = 4355 wide and 4935 - 2280 - 100 =
    // 2555 high. The button still follows the window and ends up at -1095, left of the visible
    // area.
    EXPECT_EQ(tiny.Frame1.size(), design.Frame1.size());
    EXPECT_EQ(tiny.TextPostData.width(), design.Frame1.width() - 1320 - 100);
    EXPECT_EQ(tiny.TextReplyData.height(), design.Frame1.height() - 2280 - 100);
    EXPECT_EQ(tiny.CmdCancel.left(), 100 - 1095 - 100);
    EXPECT_EQ(tiny.lb_WskState.top(), 4935 + 100);
}

TEST(FormInfoLayout, WindowResizeMovesTheControls)
{
    FormInfo dialog;
    dialog.show();
    dialog.resize(700, 600);
    // Lets pending resize events arrive before the geometry is read.
    QCoreApplication::processEvents();
    const double tpp = TwipsPerPixel(dialog.logicalDpiX());
    auto *frame = Named<QWidget>(dialog, "Frame1");
    auto *cancel = Named<QWidget>(dialog, "CmdCancel");
    auto *reply = Named<QWidget>(dialog, "TextReplyData");
    // The frame follows the outer window width, borders included, while the button follows the
    // inner width. QRect's right() and bottom() lie one pixel inside the edge, hence the + 1 in
    // the lines below, and 1.5 pixels allow for rounding from twips.
    EXPECT_NEAR(frame->width(), dialog.frameGeometry().width() - 200 / tpp, 1.5);
    EXPECT_NEAR(cancel->geometry().right() + 1, dialog.width() - 100 / tpp, 1.5);
    EXPECT_NEAR(cancel->y(), frame->geometry().bottom() + 1 + 50 / tpp, 1.5);
    EXPECT_NEAR(reply->geometry().bottom() + 1, frame->height() - 100 / tpp, 1.5);
}

} // namespace

// With several echoes per test the block reads as for one, its time the median, and two
// lines of figures follow.
TEST(FormInfo, PingTestWithSeveralEchoes)
{
    SKIP_WITHOUT_ICMP_SOCKETS();
    FormInfo dialog;
    dialog.show();
    // Set before the click, since the run uses it: the 3 is the number of echoes that the report
    // counts as sent.
    dialog.setPingSettings({3, 1});
    dialog.setServer({QStringLiteral("local"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                      QString(), QStringLiteral("old reply")});
    Named<QPushButton>(dialog, "Cmd_Ping")->click();
    // Nothing waits between the click and the reading, so the whole run must be over, and the
    // button usable again, when click() returns.
    EXPECT_TRUE(Named<QPushButton>(dialog, "Cmd_Ping")->isEnabled());
    const QStringList lines =
        Named<ExactTextBox>(dialog, "TextReplyData")->Text().split(QStringLiteral("\r\n"));
    // Six lines as for one echo, then the echo counts, the Min/Max line and the Median/Jitter
    // line.
    ASSERT_EQ(lines.size(), 9) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Status:ip success"));
    EXPECT_EQ(lines[5], QStringLiteral("Sended Data:My Request"));
    EXPECT_EQ(lines[6], QStringLiteral("Echoes:3 sent, 3 received, 0% lost"));
    // One pattern for the four figures: arg() replaces both %1 in a line. Three decimals are
    // required, as in "0.043 ms".
    const QString ms = QStringLiteral("\\d+\\.\\d{3} ms");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Min:%1  Max:%1$").arg(ms)).match(lines[7]).hasMatch())
        << lines[7].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Median:%1  Jitter:%1$").arg(ms))
                    .match(lines[8])
                    .hasMatch())
        << lines[8].toStdString();
}

TEST(PingSeriesReport, NoAnswerLeavesTheRoundTripLineOut)
{
    // roundTripsUs stays empty, which counts as 0 received and 100% lost; with no times to work
    // on, the two lines of figures are left out.
    EchoRun run;
    run.asked = run.sent = 4;
    run.reply.Status = IpReqTimedOut;
    run.reply.RoundTripTime = NoReplyRoundTripTime;
    EXPECT_EQ(PingSeriesReport(QStringLiteral("192.0.2.1"), run),
              QStringLiteral("Status:ip req timed out\r\nIP:192.0.2.1\r\nTime:4294967295 ms\r\n"
                             "TTL:0\r\nSize:0 bytes\r\nEchoes:4 sent, 0 received, 100% lost"));
    // Two answers out of the same 4 sent make 50% lost. The times are in microseconds and out of
    // order: the smallest is 1.500 ms, the largest 2.500 ms, the median lies halfway at 2.000 ms,
    // and the single step between them is 1.000 ms. "Time:2 ms" comes from the median, not from
    // the RoundTripTime of 1 set below.
    run.roundTripsUs = {2500, 1500};
    run.reply = EchoReply{};
    run.reply.RoundTripTime = 1;
    EXPECT_EQ(PingSeriesReport(QStringLiteral("192.0.2.1"), run),
              QStringLiteral("Status:ip success\r\nIP:192.0.2.1\r\nTime:2 ms\r\nTTL:0\r\n"
                             "Size:0 bytes\r\nEchoes:4 sent, 2 received, 50% lost\r\n"
                             "Min:1.500 ms  Max:2.500 ms\r\nMedian:2.000 ms  Jitter:1.000 ms"));
}
