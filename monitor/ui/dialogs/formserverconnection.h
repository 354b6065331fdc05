#pragma once

#include "engine/requestencoding.h"
#include "engine/wskstate.h"
#include "platform/tcpclient.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QLabel;
class ExactTextBox;

// The one-shot connection test of the add, edit and detail dialogs, on the dialog's own
// TCP client: connect, send the request box's text when the connection opens, show the
// first data received in the reply box and close, report errors there too, and keep the
// status line up to date every 100 ms while the dialog lives.
class ServerConnectionTest final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerConnectionTest)

public:
    using Encoder = RequestSends (*)(const QString &);

    ServerConnectionTest(ExactTextBox *postData, ExactTextBox *replyData, QLabel *stateLabel,
                         Encoder encoder, QObject *parent);

    // Starts a test against host and the numeric value of portText.
    void Start(const QString &host, const QString &portText);

    // The status line's text for the client as it is now.
    QString stateText() const;
    // The status line for an address, a port and a state name.
    static QString StateText(const QString &address, const QString &port, const QString &state);
    void TimerWsk_Timer();

    TcpClient WskWeb;
    QTimer TimerWsk;
    WskStateNames sWskState;

signals:
    // A test starts; the server's first data has been put into the reply box.
    void Started();
    void ReplyShown(const QString &reply);

private:
    void WskWeb_Connect();
    void WskWeb_DataArrival();
    void WskWeb_Error(const QString &description);
    // The test could not even start: its reason replaces the reply box.
    void showStartFailure(const QString &description);

    ExactTextBox *m_postData;
    ExactTextBox *m_replyData;
    QLabel *m_stateLabel;
    Encoder m_encoder;
};
