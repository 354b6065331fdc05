#include "platform/tcpclient.h"

#include "platform/pendingconnects.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Descriptions of a request that cannot even start. An empty name is what the resolver
// would report as not found, so it gets the socket's own text for that.
const QString EmptyHostText = QStringLiteral("Host not found");
const QString InvalidPortText = QStringLiteral("Invalid port number");
// A connection the server reset (error 10054 where the monitor's texts come from).
const QString ResetText = QStringLiteral("connection is reset by remote side");

// What the sockets themselves report when a connect fails, for the same errno.
QString connectErrorText(int error)
{
    switch (error) {
    case ECONNREFUSED:
    case EINVAL:
        return QStringLiteral("Connection refused");
    case ETIMEDOUT:
        return QStringLiteral("Connection timed out");
    case EHOSTUNREACH:
        return QStringLiteral("Host unreachable");
    case ENETUNREACH:
        return QStringLiteral("Network unreachable");
    case EADDRINUSE:
        return QStringLiteral("Address in use");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied");
    case ECONNRESET:
        return ResetText;
    default:
        return QStringLiteral("Unknown error");
    }
}

// Whether the connection behind a descriptor was reset rather than closed: after a reset
// the system has closed the connection, after the peer's orderly close it waits for ours.
bool wasReset(int fd)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
           && info.tcpi_state == TCP_CLOSE;
}

// And when no socket can be made for the address.
QString socketErrorText(int error)
{
    switch (error) {
    case EPROTONOSUPPORT:
    case EAFNOSUPPORT:
    case EINVAL:
        return QStringLiteral("Protocol type not supported");
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return QStringLiteral("Out of resources");
    case EACCES:
        return QStringLiteral("Permission denied");
    default:
        return QStringLiteral("Unknown error");
    }
}

// The system's form of an address and port; its size, 0 for an address of neither family.
socklen_t toSocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &out)
{
    out = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &in4 = reinterpret_cast<sockaddr_in &>(out);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        in4.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof in4;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto &in6 = reinterpret_cast<sockaddr_in6 &>(out);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), in6.sin6_addr.s6_addr);
        if (const QString scope = address.scopeId(); !scope.isEmpty()) {
            bool isNumber = false;
            in6.sin6_scope_id = scope.toUInt(&isNumber);
            if (!isNumber)
                in6.sin6_scope_id = QNetworkInterface::interfaceIndexFromName(scope);
        }
        return sizeof in6;
    }
    return 0;
}

// How long an address is given before the next is tried, as long as Qt's socket gives it.
constexpr int ConnectTimeoutMs = 30000;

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
{}

TcpClient::~TcpClient()
{
    dropAttempt();
    releaseSocket();
}

void TcpClient::Close()
{
    ++m_generation;
    m_failed = false;
    m_peerClosed = false;
    dropAttempt();
    releaseSocket();
}

// The Qt socket of a connection, made when one is made: a list of ten thousand servers
// holds a client each, and a socket each would cost more than the rest of the row.
QTcpSocket *TcpClient::makeSocket()
{
    releaseSocket();
    m_socket = new QTcpSocket(this);
    // The monitor talks to its servers directly, whatever proxy the application has.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // The socket stops reading at this much until it is read; the rest waits in the
    // system's buffers, where a flood holds back its sender instead of filling memory.
    m_socket->setReadBufferSize(MaxArrivalBytes);

    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Several notifications may be queued for data that one GetData reads at once;
        // only those that still find unread data are delivered.
        deliverLater([this] {
            if (const qint64 bytes = m_socket ? m_socket->bytesAvailable() : 0; bytes > 0)
                emit DataArrival(bytes);
        });
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing its side is not a failure: the client reports
        // "closing" until it is closed, and data already received stays
        // readable. A peer that closes without a word therefore produces no
        // event at all, and the monitor counts the attempt as unanswered.
        // A reset reads like a close to the Qt socket, which has already closed its own
        // descriptor: the kept one tells them apart. A reset is a failure.
        const bool reset = error == QAbstractSocket::RemoteHostClosedError && m_connectionFd >= 0
                           && wasReset(m_connectionFd);
        closeConnectionFd();
        if (error == QAbstractSocket::RemoteHostClosedError && !reset) {
            m_peerClosed = true;
            return;
        }
        m_failed = true;
        deliverLater([this, description = reset ? ResetText : m_socket->errorString()] {
            emit Error(description);
        });
    });
    return m_socket;
}

// The socket's signals only queue events, so it is never inside one of them here.
void TcpClient::releaseSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
    closeConnectionFd();
}

void TcpClient::closeConnectionFd()
{
    if (m_connectionFd >= 0) {
        ::close(m_connectionFd);
        m_connectionFd = -1;
    }
}

// Ends the lookup or connect under way, without a word.
void TcpClient::dropAttempt()
{
    if (m_lookupId != -1) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_pendingFd >= 0) {
        PendingConnects::Forget(m_pendingTicket);
        ::close(m_pendingFd);
        m_pendingFd = -1;
        m_pendingTicket = 0;
    }
    m_addresses.clear();
    m_attemptError.clear();
    m_phase = Phase::Idle;
}

void TcpClient::fail(QString description)
{
    dropAttempt();
    m_failed = true;
    deliverLater([this, description = std::move(description)] { emit Error(description); });
}

// A literal address is tried at once; a name once it resolves, each of its addresses in
// the resolver's order.
void TcpClient::startConnecting(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty()) {
        fail(EmptyHostText);
        return;
    }
    m_addresses = addresses;
    m_phase = Phase::Connecting;
    connectToNextAddress();
}

void TcpClient::connectToNextAddress()
{
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        sockaddr_storage target;
        const socklen_t size = toSocketAddress(address, m_port, target);
        if (size == 0) {
            m_attemptError = socketErrorText(EAFNOSUPPORT);
            continue;
        }
        const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_attemptError = socketErrorText(errno);
            continue;
        }
        // Out-of-band data stays in line with the rest, as the sockets have it.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), size) == 0) {
            handOver(fd);
            return;
        }
        if (errno != EINPROGRESS) {
            m_attemptError = connectErrorText(errno);
            ::close(fd);
            continue;
        }
        const quint64 ticket = PendingConnects::Watch(
            fd, ConnectTimeoutMs, [this](int error) { attemptFinished(error); });
        if (ticket == 0) {
            m_attemptError = socketErrorText(errno);
            ::close(fd);
            continue;
        }
        m_pendingFd = fd;
        m_pendingTicket = ticket;
        return;
    }
    fail(m_attemptError.isEmpty() ? connectErrorText(ECONNREFUSED) : m_attemptError);
}

void TcpClient::attemptFinished(int error)
{
    const int fd = m_pendingFd;
    m_pendingFd = -1;
    m_pendingTicket = 0;
    if (error == 0) {
        handOver(fd);
        return;
    }
    ::close(fd);
    m_attemptError = connectErrorText(error);
    connectToNextAddress();
}

// The connected socket goes to the Qt socket, which reads, writes and closes it from here.
void TcpClient::handOver(int fd)
{
    m_phase = Phase::Idle;
    m_addresses.clear();
    m_attemptError.clear();
    QTcpSocket *socket = makeSocket();
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState)) {
        ::close(fd);
        const QString description = socket->errorString();
        releaseSocket();
        fail(description);
        return;
    }
    // A second descriptor of the connection, which outlives the Qt socket's own when the
    // peer ends the connection; without one a reset is taken for a close.
    m_connectionFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const QHostAddress peer = m_socket->peerAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    m_remoteHostIP = isIPv4 ? QHostAddress(ipv4).toString() : peer.toString();
    m_remotePort = m_socket->peerPort();
    deliverLater([this] { emit Connected(); });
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
    m_port = quint16(port);
    m_attemptClock.start();
    if (QHostAddress literal; literal.setAddress(host)) {
        startConnecting({literal});
        return true;
    }
    m_phase = Phase::Resolving;
    // The result comes to a slot named by its signature: a lookup given a functor keeps
    // the functor's copy when abortHostLookup cancels it, and Qt never frees it.
    m_lookupId = QHostInfo::lookupHost(host, this, SLOT(hostLookedUp(QHostInfo)));
    return true;
}

void TcpClient::hostLookedUp(const QHostInfo &info)
{
    // A cancelled lookup that was already running still reports; its id is not ours.
    if (info.lookupId() != m_lookupId || m_phase != Phase::Resolving)
        return;
    m_lookupId = -1;
    startConnecting(info.addresses());
}

bool TcpClient::SendData(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder(text);
    return SendData(bytes);
}

bool TcpClient::SendData(const QByteArray &bytes)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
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
    if (!m_socket || !m_socket->isOpen() || m_socket->bytesAvailable() <= 0)
        return {};
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(m_socket->read(MaxArrivalBytes));
}

// A lookup under way is 4 resolving host, an attempt on an address 6 connecting; once
// connected, the socket's states onto the client's numbers:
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
    if (m_phase == Phase::Resolving)
        return StateResolvingHost;
    if (m_phase == Phase::Connecting)
        return StateConnecting;
    if (!m_socket)
        return m_peerClosed ? StateClosing : StateClosed;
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

bool TcpClient::AttemptUnderWay() const
{
    const int state = State();
    return state == StateResolvingHost || state == StateConnecting || state == StateConnected
           || state == StateClosing;
}

qint64 TcpClient::AttemptAgeMs() const
{
    return m_attemptClock.isValid() ? m_attemptClock.elapsed() : -1;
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
