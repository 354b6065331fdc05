#include "ui/dialogs/formserverconnection.h"

#include "engine/requestsend.h"
#include "table/numerictext.h"
#include "ui/dialogs/formserverfields.h"

#include <QCoreApplication>
#include <QLabel>

namespace {} // namespace

ServerConnectionTest::ServerConnectionTest(ExactTextBox *postData, ExactTextBox *replyData,
                                           QLabel *stateLabel, Encoder encoder, QObject *parent)
    : QObject(parent)
    , WskWeb(this)
    , TimerWsk(this)
    , sWskState(FillWskStateNames())
    , m_postData(postData)
    , m_replyData(replyData)
    , m_stateLabel(stateLabel)
    , m_encoder(encoder)
{
    WskWeb.setObjectName(QStringLiteral("WskWeb"));
    TimerWsk.setObjectName(QStringLiteral("TimerWsk"));
    connect(&WskWeb, &TcpClient::Connected, this, &ServerConnectionTest::WskWeb_Connect);
    connect(&WskWeb, &TcpClient::DataArrival, this, &ServerConnectionTest::WskWeb_DataArrival);
    connect(&WskWeb, &TcpClient::Error, this, &ServerConnectionTest::WskWeb_Error);
    TimerWsk.setInterval(100);
    connect(&TimerWsk, &QTimer::timeout, this, &ServerConnectionTest::TimerWsk_Timer);
    // Runs from construction on, so the status line is filled even before the first test.
    TimerWsk.start();
}

void ServerConnectionTest::Start(const QString &host, const QString &portText)
{
    m_replyData->setText(QString());
    emit Started();
    WskWeb.Close();
    // A request the client refuses before it starts (no host, a port outside 1..65535)
    // fails in the call itself; nothing follows as an event.
    if (!WskWeb.Connect(host, NumericValue(portText)))
        showStartFailure(WskWeb.LastError());
}

void ServerConnectionTest::showStartFailure(const QString &description)
{
    m_replyData->setText(
        QCoreApplication::translate("ServerDialog", "测试错误：%1").arg(description));
}

void ServerConnectionTest::WskWeb_Connect()
{
    // The request box is read when the connection opens, not at Start, so edits made in between
    // are sent.
    SendRequest(WskWeb, m_encoder(m_postData->Text()));
}

void ServerConnectionTest::WskWeb_DataArrival()
{
    // Only the first data is shown: closing drops whatever follows.
    const QString reply = WskWeb.GetData();
    m_replyData->setText(reply);
    WskWeb.Close();
    emit ReplyShown(reply);
}

void ServerConnectionTest::WskWeb_Error(const QString &description)
{
    m_replyData->setText(
        m_replyData->Text()
        + QCoreApplication::translate("ServerDialog", "SOCKET错误：%1").arg(description));
}

QString ServerConnectionTest::stateText() const
{
    const int state = WskWeb.State();
    const QString name =
        state >= 0 && state < int(sWskState.size()) ? sWskState[size_t(state)] : QString();
    return StateText(WskWeb.RemoteHostIP(), QString::number(WskWeb.RemotePort()), name);
}

QString ServerConnectionTest::StateText(const QString &address, const QString &port,
                                        const QString &state)
{
    return QCoreApplication::translate("ServerDialog", "SOCKET[IP:%1:%2] 状态:%3")
        .arg(address, port, state);
}

void ServerConnectionTest::TimerWsk_Timer()
{
    m_stateLabel->setText(stateText());
}
