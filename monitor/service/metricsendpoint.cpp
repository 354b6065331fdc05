#include "service/metricsendpoint.h"

#include "config/servicesettings.h"
#include "service/prometheustext.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char metricsPath[] = "/metrics";

const char landingPage[] = "<!DOCTYPE html>\n<html><head><title>qorvinmon</title></head><body>\n"
                           "<h1>qorvinmon</h1>\n<p><a href=\"/metrics\">Metrics</a></p>\n"
                           "</body></html>\n";

QString notServing(const QString &why)
{
    return QStringLiteral("指标服务未启动：") + why;
}

// The value of one header of a request head, without the blanks around it.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Compares without stopping at the first difference, so the time taken tells nothing
// about how much of a guessed token was right.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = trimmed.left(colon);
    bool portOk = false;
    const uint port = trimmed.mid(colon + 1).toUInt(&portOk);
    if (!portOk || port > 65535)
        return std::nullopt;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return std::nullopt; // an IPv6 address needs its brackets
    ListenAddress address;
    address.port = quint16(port);
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(host))
        return std::nullopt;
    return address;
}

MetricsEndpoint::MetricsEndpoint(Body body, QObject *parent)
    : QObject(parent)
    , m_body(std::move(body))
{}

MetricsEndpoint::MetricsEndpoint(std::function<QByteArray()> body, QObject *parent)
    : MetricsEndpoint(Body([body = std::move(body)](const Reply &reply) { reply(body()); }), parent)
{}

MetricsEndpoint::~MetricsEndpoint() = default;

QString MetricsEndpoint::start(const ServiceSettings &settings)
{
    if (settings.metricsListen.trimmed().isEmpty())
        return {};
    const auto address = ParseListenAddress(settings.metricsListen);
    if (!address)
        return notServing(
            QStringLiteral("[METRICS] LISTEN=%1 不是“地址:端口”").arg(settings.metricsListen));
    if (!address->host.isLoopback()) {
        if (!settings.metricsAllowRemote)
            return notServing(
                QStringLiteral("%1 不是本机回环地址；对其他主机开放需要 [METRICS] ALLOW_REMOTE=1 "
                               "和 TOKEN=")
                    .arg(settings.metricsListen));
        if (settings.metricsToken.isEmpty())
            return notServing(QStringLiteral("ALLOW_REMOTE=1 还需要 [METRICS] TOKEN="));
    }
    m_token = settings.metricsToken.toUtf8();
    m_server = new QTcpServer(this);
    if (!m_server->listen(address->host, address->port)) {
        const QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return notServing(QStringLiteral("无法监听 %1：%2").arg(settings.metricsListen, error));
    }
    connect(m_server, &QTcpServer::newConnection, this, &MetricsEndpoint::acceptConnections);
    return {};
}

bool MetricsEndpoint::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 MetricsEndpoint::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void MetricsEndpoint::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        makeRoom(socket->peerAddress());
        track(socket);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

// Each connection has one deadline at a time: its first byte, then its whole head, then
// its answer written. Missing it closes the connection.
void MetricsEndpoint::track(QTcpSocket *socket)
{
    Connection &connection = m_connections[socket];
    connection.serial = ++m_accepted;
    connection.peer = socket->peerAddress();
    connection.deadline = new QTimer(socket);
    connection.deadline->setSingleShot(true);
    connection.headBy = QDeadlineTimer(m_limits.headMs);
    connect(connection.deadline, &QTimer::timeout, socket, [this, socket] { drop(socket); });
    connection.deadline->start(m_limits.firstByteMs);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
}

// At a cap, the oldest connection still without a whole head gives way (the peer's own
// at the peer's cap); when every one has sent its head, the oldest one does.
void MetricsEndpoint::makeRoom(const QHostAddress &peer)
{
    const auto oldest = [this](const auto &counts) {
        auto found = m_connections.end();
        bool foundWaiting = false;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (!counts(it->second))
                continue;
            const bool waiting = !it->second.headDone;
            if (found == m_connections.end() || (waiting && !foundWaiting)
                || (waiting == foundWaiting && it->second.serial < found->second.serial)) {
                found = it;
                foundWaiting = waiting;
            }
        }
        return found;
    };
    const auto samePeer = [&peer](const Connection &c) { return c.peer == peer; };
    const auto anyPeer = [](const Connection &) { return true; };
    while (!m_connections.empty()
           && std::count_if(m_connections.begin(), m_connections.end(), [&](const auto &entry) {
                  return samePeer(entry.second);
              }) >= std::max(1, m_limits.maxConnectionsPerPeer))
        drop(oldest(samePeer)->first);
    while (!m_connections.empty() && int(m_connections.size()) >= m_limits.maxConnections)
        drop(oldest(anyPeer)->first);
}

void MetricsEndpoint::drop(QTcpSocket *socket)
{
    if (m_connections.erase(socket) == 0)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MetricsEndpoint::readRequest(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection &connection = found->second;
    if (connection.headDone) {
        socket->readAll(); // nothing after the head is read
        return;
    }
    if (connection.head.isEmpty())
        connection.deadline->start(int(std::max<qint64>(0, connection.headBy.remainingTime())));
    connection.head += socket->read(MaxRequestHeadBytes + 1 - connection.head.size());
    qsizetype end = connection.head.indexOf("\r\n\r\n");
    if (end < 0)
        end = connection.head.indexOf("\n\n");
    if (end < 0 && connection.head.size() <= MaxRequestHeadBytes)
        return;
    connection.headDone = true;
    connection.deadline->start(m_limits.answerMs);
    if (end < 0) {
        respond(socket, 431, "Request Header Fields Too Large", "text/plain", "too large\n");
        return;
    }
    const QByteArray head = connection.head.left(end);
    connection.head.clear();
    answer(socket, head);
}

void MetricsEndpoint::answer(QTcpSocket *socket, const QByteArray &head)
{
    const qsizetype lineEnd = head.indexOf('\n');
    const QByteArray requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        respond(socket, 400, "Bad Request", "text/plain", "bad request\n");
        return;
    }
    const QByteArray &method = parts[0];
    QByteArray path = parts[1];
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    if (!m_token.isEmpty() && !authorized(head)) {
        respond(socket, 401, "Unauthorized", "text/plain", "unauthorized\n",
                "WWW-Authenticate: Bearer realm=\"qorvinmon\"\r\n");
        return;
    }
    if (method != "GET" && method != "HEAD") {
        respond(socket, 405, "Method Not Allowed", "text/plain", "method not allowed\n",
                "Allow: GET, HEAD\r\n");
        return;
    }
    answerPath(socket, path, method == "GET");
}

void MetricsEndpoint::answerPath(QTcpSocket *socket, const QByteArray &path, bool withBody)
{
    if (path == "/") {
        respond(socket, 200, "OK", "text/html; charset=utf-8", landingPage, {}, withBody);
    } else if (path == "/-/healthy") {
        respond(socket, 200, "OK", "text/plain", "qorvinmon is healthy.\n", {}, withBody);
    } else if (path == "/-/ready") {
        if (!m_ready || m_ready())
            respond(socket, 200, "OK", "text/plain", "qorvinmon is ready.\n", {}, withBody);
        else
            respond(socket, 503, "Service Unavailable", "text/plain",
                    "qorvinmon is not ready: the server list is not loaded.\n", {}, withBody);
    } else if (path == metricsPath) {
        m_body([this, socket = QPointer<QTcpSocket>(socket), withBody](const QByteArray &text) {
            if (socket && m_connections.count(socket.data()))
                respond(socket, 200, "OK", PrometheusText::ContentType, text, {}, withBody);
        });
    } else {
        respond(socket, 404, "Not Found", "text/plain", "not found\n", {}, withBody);
    }
}

bool MetricsEndpoint::authorized(const QByteArray &head) const
{
    const QByteArray value = headerValue(head, "Authorization");
    // The scheme's name is case-insensitive ("bearer" is "Bearer"); the token is not.
    const QByteArray scheme = "bearer ";
    if (value.left(scheme.size()).toLower() != scheme)
        return false;
    return sameSecret(value.mid(scheme.size()).trimmed(), m_token);
}

void MetricsEndpoint::respond(QTcpSocket *socket, int status, const QByteArray &reason,
                              const QByteArray &contentType, const QByteArray &body,
                              const QByteArray &extraHeaders, bool withBody)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += extraHeaders;
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (withBody)
        socket->write(body); // shares the text instead of copying it
    socket->disconnectFromHost();
}
