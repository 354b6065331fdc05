#pragma once

#include "config/pingsettings.h"
#include "engine/pingstats.h"
#include "platform/icmpecho.h"
#include "ui/dialogs/formserverfields.h"

#include <QDialog>
#include <QRectF>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class ServerConnectionTest;
struct ServerFields;

// Where the detail dialog's resizable controls stand, in twips: the frame and the
// buttons and status line in the window, the two text boxes in the frame.
struct InfoLayout
{
    QRectF Frame1;
    QRectF TextPostData;
    QRectF TextReplyData;
    QRectF lb_WskState;
    QRectF CmdCancel;
};

// The layout after a resize to the given outer width and client size (twips): the
// frame and the text boxes follow the window, the status line and "退出" stay below
// the frame. A step that would give a negative size keeps the control as it was.
InfoLayout LayOutInfo(InfoLayout layout, double outerWidth, double clientWidth,
                      double clientHeight);

// The address line of the ping output: the address as the user typed it.
QString PingAddressText(const QString &typedAddress);

// One echo for the ping test, the record as the echo left it. When no echo could be
// sent at all (an address text that does not convert), the record reads as a bad
// destination, not as a success.
EchoReply PingOnce(const QString &address);

// The ping test's output block, CR LF between lines: status, address, time, TTL, size,
// and the echoed data up to its first NUL when it holds one after a first character.
QString PingReport(const QString &typedAddress, const EchoReply &reply);

// The ping test's output with several echoes: the block above for the echo shown (the
// last answered one, its time the median of the answered ones; else the last one), then
// a line of the counts and two of the round trips in milliseconds to the microsecond.
QString PingSeriesReport(const QString &typedAddress, const EchoRun &run);

// The detail dialog: one server's texts, which the user may change for two one-shot
// tests (an ICMP echo and a TCP exchange) whose outcome replaces the reply box. It never
// writes to the store or the monitor table.
class FormInfo final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormInfo)

public:
    explicit FormInfo(QWidget *parent = nullptr);

    // Name, address, port and request from the server; ReplyData fills the reply box.
    void setServer(const ServerFields &fields);

    // Echoes per ping test and their spacing (the [PING] keys); one echo unless set.
    void setPingSettings(const PingSettings &settings) { m_ping = settings; }

    void Cmd_Ping_Click();
    void Cmd_Send_Click();
    InfoLayout Layout() const { return m_layout; }
    // Shows the button "历史记录" left of "退出"; a click emits historyRequested.
    void enableHistory();

signals:
    void historyRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The construction's steps, in order.
    void buildControls();
    void placeCaptions();
    void placeFields();
    void setTabChain();
    double twipsPerPixel() const;
    void applyLayout();
    void fitPortBox();
    void pingSeries();

    QGroupBox *Frame1 = nullptr;
    ServerTextBoxes m_boxes;
    QPushButton *Cmd_Send = nullptr;
    QPushButton *Cmd_Ping = nullptr;
    QPushButton *CmdCancel = nullptr;
    QPushButton *CmdHistory = nullptr;
    QLabel *lb_WskState = nullptr;
    ServerConnectionTest *m_test = nullptr;
    InfoLayout m_layout;
    PingSettings m_ping;
};
