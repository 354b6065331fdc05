/*
 * Shows one server's texts and runs two tests on them, a ping and a TCP exchange, whose results go
 * into the reply box. The ping path sends one echo or a series and turns the record into a text
 * block with free functions that need no dialog; the TCP path is left to ServerConnectionTest,
 * which works on the dialog's own boxes and status label. Positions are kept in twips in m_layout:
 * each resize computes a new layout from the previous one and applyLayout converts it to pixels.
 * The controls must exist before they are placed, and placed before the window gets its size.
 */
#include "ui/dialogs/forminfo.h"

#include "config/twips.h"
#include "engine/echoesahead.h"
#include "engine/moduleping.h"
#include "platform/icmpecho.h"
#include "store/statements.h"
#include "table/crlf.h"
#include "ui/dialogs/formserverconnection.h"
#include "ui/dialogs/formserverfields.h"
#include "ui/dialogs/windowplacement.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The design: client area and the controls' places in twips.
constexpr double ClientWidthTwips = 5850;
// A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips and the client area is 390 by 376
// pixels.
constexpr double ClientHeightTwips = 5640;

} // namespace

// The steps build on each other: the frame is sized first, then the boxes from the frame, then the
// items below it. With an outer width of 6000, a client area of 5850 by 5640 and the starting
// layout of placeFields, the frame becomes 5800 by 5045, both boxes 4380 wide, the reply box 2665
// high, and the button moves to 4655, 5095.
InfoLayout LayOutInfo(InfoLayout l, double outerWidth, double clientWidth, double clientHeight)
{
    // A negative size is skipped, so the rectangle keeps the width it came with; zero is accepted.
    auto setWidth = [](QRectF &r, double w) {
        if (w >= 0)
            r.setWidth(w);
    };
    auto setHeight = [](QRectF &r, double h) {
        if (h >= 0)
            r.setHeight(h);
    };
    setWidth(l.Frame1, outerWidth - 200);
    setHeight(l.Frame1, clientHeight - l.Frame1.top() - l.CmdCancel.height() - 100);
    setWidth(l.TextPostData, l.Frame1.width() - l.TextPostData.left() - 100);
    setWidth(l.TextReplyData, l.TextPostData.width());
    setHeight(l.TextReplyData, l.Frame1.height() - l.TextReplyData.top() - 100);
    // These moves use the frame's height as it now stands. If the step above was skipped for a low
    // window, they follow the old height and still do not overlap the frame.
    l.lb_WskState.moveTop(l.Frame1.top() + l.Frame1.height() + 100);
    l.CmdCancel.moveLeft(clientWidth - l.CmdCancel.width() - 100);
    l.CmdCancel.moveTop(l.Frame1.top() + l.Frame1.height() + 50);
    return l;
}

QString PingAddressText(const QString &typedAddress)
{
    return typedAddress;
}

EchoReply PingOnce(const QString &address)
{
    // A sent echo fills the whole record, so this stays only when none went out.
    EchoReply reply;
    // Both values are set before the call, since PingHost writes its result into the same record.
    reply.Status = IpBadDestination;
    reply.RoundTripTime = NoReplyRoundTripTime;
    PingHost(address, reply);
    return reply;
}

QString PingReport(const QString &typedAddress, const EchoReply &reply)
{
    QString report = QStringLiteral("Status:") + EchoStatusText(reply.Status);
    report += CrLf + QStringLiteral("IP:") + PingAddressText(typedAddress);
    report += CrLf + QStringLiteral("Time:") + QString::number(reply.RoundTripTime)
              + QStringLiteral(" ms");
    report += CrLf + QStringLiteral("TTL:") + QString::number(reply.Ttl);
    report +=
        CrLf + QStringLiteral("Size:") + QString::number(reply.DataSize) + QStringLiteral(" bytes");
    // The search is limited to the array, so data without a NUL is not read past its end.
    const void *nul = std::memchr(reply.EchoData, 0, sizeof reply.EchoData);
    // Data that starts with NUL is no data; data without any NUL has no known end.
    if (nul == nullptr || nul == reply.EchoData)
        return report;
    // The distance to the NUL is the number of bytes before it: 'a', 'b', NUL gives 2. Only these
    // bytes are decoded, in the system's encoding.
    const auto size = static_cast<const char *>(nul) - reply.EchoData;
    QStringDecoder decoder(QStringDecoder::System);
    report += CrLf + QStringLiteral("Sended Data:")
              + QString(decoder(QByteArrayView(reply.EchoData, size)));
    return report;
}

namespace {

// Three decimals keep each microsecond: 1234 becomes "1.234 ms" and 12500 becomes "12.500 ms".
QString millisecondsText(qint64 us)
{
    return QString::number(double(us) / 1000.0, 'f', 3) + QStringLiteral(" ms");
}

} // namespace

// Reuses the block of a single echo and appends the figures of the run. The run itself is not
// changed, because the median goes into a copy of its reply.
QString PingSeriesReport(const QString &typedAddress, const EchoRun &run)
{
    const EchoFigures figures = FiguresOf(run);
    EchoReply shown = run.reply;
    // The block shows whole milliseconds and the fraction is cut off, so a median of 1999 µs reads
    // 1 ms here, while the median line below shows 1.999 ms. Without a median the reply keeps its
    // own time.
    if (figures.medianUs)
        shown.RoundTripTime = quint32(*figures.medianUs / 1000);
    QString report = PingReport(typedAddress, shown);
    const double lost = EchoLossPercent(figures.sent - figures.received, figures.sent).value_or(0);
    report += CrLf
              + QStringLiteral("Echoes:%1 sent, %2 received, %3% lost")
                    .arg(figures.sent)
                    .arg(figures.received)
                    .arg(lost);
    // Without a shortest time there are no round trips to show, and the report ends with the
    // counts. The lines below read the maximum and the median unchecked, so both must be set
    // whenever the minimum is.
    if (!figures.minUs)
        return report;
    report += CrLf + QStringLiteral("Min:") + millisecondsText(*figures.minUs)
              + QStringLiteral("  Max:") + millisecondsText(*figures.maxUs);
    report += CrLf + QStringLiteral("Median:") + millisecondsText(*figures.medianUs);
    // The jitter has a check of its own, as it can be missing although the other figures are
    // there.
    if (figures.jitterUs)
        report += QStringLiteral("  Jitter:") + millisecondsText(*figures.jitterUs);
    return report;
}

// The order counts: the captions, the fields, the tab chain and the test all use the controls that
// buildControls creates.
FormInfo::FormInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormInfo"));
    WindowPlacement::follow(*this, parent);
    setWindowTitle(QCoreApplication::translate("FormInfo", "服务器详细信息"));
    setSizeGripEnabled(true);
    buildControls();
    placeCaptions();
    placeFields();
    setTabChain();
    CmdCancel->setFocus();
    m_test = new ServerConnectionTest(m_boxes.TextPostData, m_boxes.TextReplyData, lb_WskState,
                                      &EncodeRequestWithHex, this);
    connect(Cmd_Ping, &QPushButton::clicked, this, &FormInfo::Cmd_Ping_Click);
    connect(Cmd_Send, &QPushButton::clicked, this, &FormInfo::Cmd_Send_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(CmdHistory, &QPushButton::clicked, this, &FormInfo::historyRequested);
    // The size is set last, so that the resize event it causes finds m_layout already filled by
    // placeFields.
    const double tpp = twipsPerPixel();
    resize(TwipsToPixels(ClientWidthTwips, tpp), TwipsToPixels(ClientHeightTwips, tpp));
}

// The two test buttons are children of the frame and the others of the window, so their positions
// count from different origins.
void FormInfo::buildControls()
{
    Frame1 = new QGroupBox(QCoreApplication::translate("FormInfo", "服务器信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    m_boxes = ServerTextBoxes::Create(Frame1);
    Cmd_Send = NewButton(QStringLiteral("Cmd_Send"),
                         QCoreApplication::translate("FormInfo", "SOCKET测试"), Frame1);
    Cmd_Ping = NewButton(QStringLiteral("Cmd_Ping"),
                         QCoreApplication::translate("FormInfo", "PING测试"), Frame1);
    CmdCancel = NewButton(QStringLiteral("CmdCancel"),
                          QCoreApplication::translate("FormInfo", "退出"), this);
    CmdHistory = NewButton(QStringLiteral("CmdHistory"),
                           QCoreApplication::translate("FormInfo", "历史记录"), this);
    // Hidden explicitly, or showing the dialog would show it too; applyLayout also relies on this
    // state.
    CmdHistory->hide();
    lb_WskState = new QLabel(QCoreApplication::translate("FormInfo", "SOCKET状态:"), this);
    lb_WskState->setObjectName(QStringLiteral("lb_WskState"));
    // Plain text keeps anything that looks like markup in a status from being interpreted.
    lb_WskState->setTextFormat(Qt::PlainText);
    lb_WskState->setStyleSheet(QStringLiteral("color: red;"));
}

void FormInfo::placeCaptions()
{
    // The text is only marked for translation in the table and is translated when the label is
    // made. The position is in twips within the frame.
    struct Caption
    {
        const char *name;
        const char *text;
        QWidget *field;
        Qt::Key key;
        double left, top;
    };
    const Caption captions[] = {
        {"Label1", QT_TRANSLATE_NOOP("FormInfo", "服务器名:"), m_boxes.TextDisplayName, Qt::Key_N,
         120, 360},
        {"Label2", QT_TRANSLATE_NOOP("FormInfo", "I   P地址:"), m_boxes.TextIPAddress, Qt::Key_I,
         120, 840},
        {"Label4", QT_TRANSLATE_NOOP("FormInfo", "发送数据:"), m_boxes.TextPostData, Qt::Key_S, 120,
         1320},
        {"Label5", QT_TRANSLATE_NOOP("FormInfo", "响应数据:"), m_boxes.TextReplyData, Qt::Key_R,
         120, 2280},
    };
    const double tpp = twipsPerPixel();
    for (const Caption &c : captions) {
        QLabel *label = NewBuddyLabel(QCoreApplication::translate("FormInfo", c.text), c.field,
                                      QKeySequence(Qt::ALT | c.key), Frame1);
        label->setObjectName(QString::fromLatin1(c.name));
        // No layout manages these labels, so each has to take the size of its text itself.
        label->adjustSize();
        label->move(TwipsToPixels(c.left, tpp), TwipsToPixels(c.top, tpp));
    }
    // The port box stands beside the address under the address label; it is named
    // like the add dialog's port box and reached by Alt+P.
    m_boxes.TextPort->setAccessibleName(QCoreApplication::translate("FormInfo", "目标端口:"));
    AddFocusShortcut(m_boxes.TextPort, QKeySequence(Qt::ALT | Qt::Key_P));
}

// The boxes and buttons of the top rows stand where they were designed; the rest follow
// the window's size.
void FormInfo::placeFields()
{
    const double tpp = twipsPerPixel();
    auto place = [tpp](QWidget *w, double left, double top, double width, double height) {
        w->setGeometry(TwipsToPixels(left, tpp), TwipsToPixels(top, tpp), TwipsToPixels(width, tpp),
                       TwipsToPixels(height, tpp));
    };
    place(m_boxes.TextDisplayName, 1320, 360, 2895, 420);
    place(m_boxes.TextIPAddress, 1320, 840, 2175, 420);
    place(m_boxes.TextPort, 3600, 840, 615, 420);
    place(Cmd_Send, 4320, 360, 1335, 375);
    place(Cmd_Ping, 4320, 840, 1335, 375);
    // Needs the geometry of the port and address boxes, which the calls above have just set.
    fitPortBox();
    // The starting rectangles for every later resize. LayOutInfo never changes the left and top of
    // the frame and the two boxes, so the values given here last.
    m_layout.Frame1 = QRectF(50, 0, 5775, 4935);
    m_layout.TextPostData = QRectF(1320, 1320, 4335, 900);
    m_layout.TextReplyData = QRectF(1320, 2280, 4335, 1620);
    m_layout.lb_WskState = QRectF(120, 5160, 4500, 300);
    m_layout.CmdCancel = QRectF(4680, 5040, 1095, 495);
    applyLayout();
}

void FormInfo::setTabChain()
{
    QWidget *const chain[] = {CmdCancel,
                              m_boxes.TextDisplayName,
                              m_boxes.TextIPAddress,
                              m_boxes.TextPort,
                              m_boxes.TextPostData,
                              m_boxes.TextReplyData,
                              Cmd_Ping,
                              Cmd_Send};
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void FormInfo::setServer(const ServerFields &fields)
{
    m_boxes.Show(fields);
}

void FormInfo::Cmd_Ping_Click()
{
    // A count of one or less takes the path of the single echo.
    if (m_ping.count > 1) {
        pingSeries();
        return;
    }
    const EchoReply reply = PingOnce(m_boxes.TextIPAddress->text());
    QCoreApplication::processEvents();
    m_boxes.TextReplyData->setText(PingReport(m_boxes.TextIPAddress->text(), reply));
}

// Several echoes take longer than one: events run while they are awaited, the button
// waits for the test to end.
void FormInfo::pingSeries()
{
    // Copied before events can run, so the report names the address that was pinged even if the
    // box is edited meanwhile.
    const QString address = m_boxes.TextIPAddress->text();
    // Events are handled during the wait; a click on an enabled button could start a second series
    // inside the first.
    Cmd_Ping->setEnabled(false);
    EchoesAhead echoes(m_ping.count, m_ping.spacingMs);
    const EchoRun run = echoes.Take(0, address);
    Cmd_Ping->setEnabled(true);
    QCoreApplication::processEvents();
    m_boxes.TextReplyData->setText(PingSeriesReport(address, run));
}

// Only the address and port are passed on; the test already holds the request and reply boxes and
// the status label from its construction.
void FormInfo::Cmd_Send_Click()
{
    m_test->Start(m_boxes.TextIPAddress->text(), m_boxes.TextPort->text());
}

void FormInfo::fitPortBox()
{
    // The design's port box is too narrow for five digits in a font larger than the one it
    // was drawn for: it grows to the left, and the address box beside it gives the room.
    QRect port = m_boxes.TextPort->geometry();
    const int needed = TextBoxWidthFor(m_boxes.TextPort, QString::fromUtf16(WidestPortText));
    if (port.width() >= needed)
        return;
    QRect address = m_boxes.TextIPAddress->geometry();
    // QRect::right() is the last pixel inside, hence the + 1 below. A port box at 240 with width
    // 41 ends at 280; if 50 are needed it starts at 231, and with a gap of 8 the address box then
    // ends at 223.
    const int gap = port.left() - address.right();
    port.setLeft(port.right() + 1 - needed);
    address.setRight(port.left() - gap);
    m_boxes.TextPort->setGeometry(port);
    m_boxes.TextIPAddress->setGeometry(address);
}

// Asked for at each use and not stored, so a layout follows the resolution the window has at that
// moment. The horizontal value serves both directions.
double FormInfo::twipsPerPixel() const
{
    return TwipsPerPixel(logicalDpiX());
}

void FormInfo::applyLayout()
{
    const double tpp = twipsPerPixel();
    auto px = [tpp](const QRectF &r) {
        return QRect(TwipsToPixels(r.left(), tpp), TwipsToPixels(r.top(), tpp),
                     TwipsToPixels(r.width(), tpp), TwipsToPixels(r.height(), tpp));
    };
    Frame1->setGeometry(px(m_layout.Frame1));
    m_boxes.TextPostData->setGeometry(px(m_layout.TextPostData));
    m_boxes.TextReplyData->setGeometry(px(m_layout.TextReplyData));
    CmdCancel->setGeometry(px(m_layout.CmdCancel));
    // A copy is shortened, so m_layout keeps the full width. With the starting layout and the
    // history button shown, that button begins at 4680 - 1195 = 3485 and the status line ends at
    // 3425 instead of 4620.
    QRectF status = m_layout.lb_WskState;
    // isHidden() tells the button's own state; isVisible() would be false for as long as the
    // dialog itself is not shown.
    if (!CmdHistory->isHidden()) {
        // "历史记录" stands left of "退出"; the status line ends before it.
        const QRectF history = m_layout.CmdCancel.translated(-m_layout.CmdCancel.width() - 100, 0);
        CmdHistory->setGeometry(px(history));
        status.setRight(std::min(status.right(), history.left() - 60));
    }
    lb_WskState->setGeometry(px(status));
}

// The button must be shown first, because applyLayout places it only when it is not hidden.
void FormInfo::enableHistory()
{
    CmdHistory->show();
    applyLayout();
}

// The previous layout is the input, so a size that LayOutInfo refuses to change carries over from
// the last resize. The frame width includes the window borders; the other two sizes are those of
// the client area.
void FormInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const double tpp = twipsPerPixel();
    m_layout = LayOutInfo(m_layout, frameGeometry().width() * tpp, width() * tpp, height() * tpp);
    applyLayout();
}
