#include "platform/tcpclient.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <cmath>

namespace {

// Descriptions of a request that cannot even start. An empty name is what the resolver
// would report as not found, so it gets the socket's own text for that.
const QString EmptyHostText = QStringLiteral("Host not found");
const QString InvalidPortText = QStringLiteral("Invalid port number");

bool isValidPort(double port)
{
    return std::isfinite(port) && port == std::floor(port) && port >= 1 && port <= 65535;
}

// The client's state numbers.
enum ClientState {
    StateClosed = 0,
    StateOpen = 1,
    StateListening = 2,
    StateConnectionPending = 3, // an incoming connection waits to be accepted: never here
    StateResolvingHost = 4,
    StateHostResolved = 5, // the socket goes from the lookup straight to connecting
    StateConnecting = 6,
    StateConnected = 7,
    StateClosing = 8,
    StateError = 9,
};

} // namespace

// Every event is queued and delivered from the event loop, never inside a call the
// caller made: a caller that writes its own state right after Connect always does so
// before the outcome arrives. The attempt's generation travels with the event, so
// Close and Connect silently drop whatever an earlier attempt left in the queue.
template<typename Event>
void TcpClient::deliverLater(Event event)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, event = std::move(event)] {
            if (generation == m_generation)
                event();
        },
        Qt::QueuedConnection);
}

TcpClient::TcpClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    // The monitor talks to its servers directly, whatever proxy the application has.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // The socket stops reading at this much until it is read; the rest waits in the
    // system's buffers, where a flood holds back its sender instead of filling memory.
    m_socket->setReadBufferSize(MaxArrivalBytes);

    connect(m_socket, &QTcpSocket::connected, this, [this] {
        const QHostAddress peer = m_socket->peerAddress();
        bool isIPv4 = false;
        const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
        m_remoteHostIP = isIPv4 ? QHostAddress(ipv4).toString() : peer.toString();
        m_remotePort = m_socket->peerPort();
        deliverLater([this] { emit Connected(); });
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Several notifications may be queued for data that one GetData reads at once;
        // only those that still find unread data are delivered.
        deliverLater([this] {
            if (const qint64 bytes = m_socket->bytesAvailable(); bytes > 0)
                emit DataArrival(bytes);
        });
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing its side is not a failure: the client reports
        // "closing" until it is closed, and data already received stays
        // readable. A peer that closes without a word therefore produces no
        // event at all, and the monitor counts the attempt as unanswered.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            m_peerClosed = true;
            return;
        }
        m_failed = true;
        deliverLater([this, description = m_socket->errorString()] { emit Error(description); });
    });
}

TcpClient::~TcpClient()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpClient::Close()
{
    ++m_generation;
    m_failed = false;
    m_peerClosed = false;
    m_socket->abort();
}

bool TcpClient::Connect(const QString &host, double port)
{
    Close();
    m_remoteHostIP.clear();
    m_remotePort = 0;
    m_lastError.clear();

    if (host.isEmpty())
        m_lastError = EmptyHostText;
    else if (!isValidPort(port))
        m_lastError = InvalidPortText;
    if (!m_lastError.isEmpty())
        return false;
    m_socket->connectToHost(host, quint16(port));
    return true;
}

bool TcpClient::SendData(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder(text);
    return SendData(bytes);
}

bool TcpClient::SendData(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (m_socket->write(bytes) != bytes.size())
        return false;
    // Handed to the network now, not when the event loop next runs: a Close that follows
    // (the server's first reply can arrive before that) would otherwise drop the request.
    m_socket->flush();
    return true;
}

QString TcpClient::GetData()
{
    if (!m_socket->isOpen() || m_socket->bytesAvailable() <= 0)
        return {};
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(m_socket->read(MaxArrivalBytes));
}

// The socket's states onto the client's numbers:
//   Unconnected -> 0 closed (8 closing once the peer has closed, 9 after a failure)
//   HostLookup  -> 4 resolving host
//   Connecting  -> 6 connecting
//   Connected   -> 7 connected
//   Bound       -> 1 open
//   Listening   -> 2 listening
//   Closing     -> 8 closing
// A failure shows 9 until the next Close or Connect, whatever the socket did since.
int TcpClient::State() const
{
    if (m_failed)
        return StateError;
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return m_peerClosed ? StateClosing : StateClosed;
    case QAbstractSocket::HostLookupState:
        return StateResolvingHost;
    case QAbstractSocket::ConnectingState:
        return StateConnecting;
    case QAbstractSocket::ConnectedState:
        return m_peerClosed ? StateClosing : StateConnected;
    case QAbstractSocket::BoundState:
        return StateOpen;
    case QAbstractSocket::ListeningState:
        return StateListening;
    case QAbstractSocket::ClosingState:
        return StateClosing;
    }
    return StateClosed;
}

// The address and port of the last connection made, kept after the peer closes and
// cleared by the next Connect.
QString TcpClient::RemoteHostIP() const
{
    return m_remoteHostIP;
}

int TcpClient::RemotePort() const
{
    return m_remotePort;
}
