/*
 * Serves the metrics text over a small HTTP server, one request per connection. Start opens the
 * listener only after the address, and for non-loopback addresses the remote switch and token,
 * have been checked. Each accepted socket collects its request head in readRequest across as many
 * reads as it takes; answer then checks the head and respond writes the reply and closes. The
 * state of a request lives in properties of its socket, while m_open counts the sockets held at
 * once.
 */
#include "service/metricsendpoint.h"

#include "config/servicesettings.h"
#include "service/prometheustext.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char metricsPath[] = "/metrics";

QString notServing(const QString &why)
{
    return QStringLiteral("指标服务未启动：") + why;
}

// The value of one header of a request head, without the blanks around it.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to skip the request line. The first header of that name wins, and a missing one
    // gives an empty value.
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
    // The loop indexes both arrays by the size of a, so unequal lengths must leave here.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // XOR is zero only for equal bytes, and OR keeps any bit that ever differed.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The last colon is the separator, so a bracketed IPv6 host keeps its own colons:
    // "localhost:8080" splits into "localhost" and 8080. A text with no host before the colon is
    // refused.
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
    // setAddress takes only numeric addresses and looks up no names, so this one name is handled
    // by hand and means the IPv4 loopback.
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

MetricsEndpoint::~MetricsEndpoint() = default;

QString MetricsEndpoint::Start(const ServiceSettings &settings)
{
    if (settings.metricsListen.trimmed().isEmpty())
        return {};
    const auto address = ParseListenAddress(settings.metricsListen);
    if (!address)
        return notServing(
            QStringLiteral("[METRICS] LISTEN=%1 不是“地址:端口”").arg(settings.metricsListen));
    // Both the switch and a token are required before other hosts can connect. On loopback the
    // token is optional, but if set it is demanded there too.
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
    m_server->setMaxPendingConnections(MaxOpenConnections);
    if (!m_server->listen(address->host, address->port)) {
        const QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return notServing(QStringLiteral("无法监听 %1：%2").arg(settings.metricsListen, error));
    }
    connect(m_server, &QTcpServer::newConnection, this, &MetricsEndpoint::acceptConnections);
    return {};
}

bool MetricsEndpoint::IsListening() const
{
    return m_server && m_server->isListening();
}

quint16 MetricsEndpoint::Port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void MetricsEndpoint::acceptConnections()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied each
    // time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_open >= MaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        // The slot is freed when the socket object is gone, not when it disconnects. Refused
        // sockets skip this connection as well as the increment, so the count stays balanced.
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A client that sends too slowly or never reads its answer is cut off.
        QTimer::singleShot(ConnectionDeadlineMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Data that arrived before readyRead was connected would not be announced again, so it is
        // read here.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void MetricsEndpoint::readRequest(QTcpSocket *socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll(); // nothing after the head is read
        return;
    }
    QByteArray head = socket->property("head").toByteArray();
    // Reads at most one byte beyond the limit: enough to notice an oversized head without
    // buffering more. A stored head is never over the limit, so the count stays at least 1.
    head += socket->read(MaxRequestHeadBytes + 1 - head.size());
    qsizetype end = head.indexOf("\r\n\r\n");
    // Accepts bare line feeds as well as CRLF line ends.
    if (end < 0)
        end = head.indexOf("\n\n");
    if (end < 0) {
        if (head.size() > MaxRequestHeadBytes) {
            socket->setProperty("answered", true);
            respond(socket, 431, "Request Header Fields Too Large", "text/plain", "too large\n");
            return;
        }
        socket->setProperty("head", head);
        return;
    }
    // Set before answering, so later data on this connection is discarded instead of starting a
    // second reply.
    socket->setProperty("answered", true);
    answer(socket, head.left(end));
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
    // The token is checked before path and method, so a client without it gets 401 whatever it
    // asks for.
    if (!m_token.isEmpty() && !authorized(head)) {
        respond(socket, 401, "Unauthorized", "text/plain", "unauthorized\n",
                "WWW-Authenticate: Bearer realm=\"qorvinmon\"\r\n");
        return;
    }
    if (path != metricsPath) {
        respond(socket, 404, "Not Found", "text/plain", "not found\n");
        return;
    }
    if (method != "GET") {
        respond(socket, 405, "Method Not Allowed", "text/plain", "method not allowed\n",
                "Allow: GET\r\n");
        return;
    }
    // The body is produced only here, so refused requests cost no metrics run.
    respond(socket, 200, "OK", PrometheusText::ContentType, m_body());
}

bool MetricsEndpoint::authorized(const QByteArray &head) const
{
    const QByteArray value = headerValue(head, "Authorization");
    // The scheme's name is case-insensitive ("bearer" is "Bearer"); the token is not.
    const QByteArray scheme = "bearer ";
    // For "Bearer abc" the first seven characters match in lower case and "abc" is compared. A
    // missing header yields an empty value and fails here.
    if (value.left(scheme.size()).toLower() != scheme)
        return false;
    return sameSecret(value.mid(scheme.size()).trimmed(), m_token);
}

void MetricsEndpoint::respond(QTcpSocket *socket, int status, const QByteArray &reason,
                              const QByteArray &contentType, const QByteArray &body,
                              const QByteArray &extraHeaders)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Inserted as is, so each extra header must bring its own CRLF.
    response += extraHeaders;
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    // Unlike abort(), this lets the pending bytes go out first; the disconnected signal then
    // deletes the socket.
    socket->disconnectFromHost();
}
