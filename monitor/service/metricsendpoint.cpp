/*
 * Serves the metrics over HTTP, one request per connection, on a Qt TCP server. Starting parses
 * the address, settles access, TLS and users, and then listens; a file watcher later runs the same
 * settling step again. An accepted socket gets an entry in m_connections, its head is gathered and
 * checked, and the answer goes out through respond. That map says which sockets are still in use:
 * drop erases the entry first, and callbacks that may come late look it up before they write. The
 * log has to be set before start for its plain HTTP warning to be heard.
 */
#include "service/metricsendpoint.h"

#include "config/servicesettings.h"
#include "service/prometheustext.h"

#include "service/metricstlsserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char metricsPath[] = "/metrics";

const char landingPage[] = "<!DOCTYPE html>\n<html><head><title>qorvinmon</title></head><body>\n"
                           "<h1>qorvinmon</h1>\n<p><a href=\"/metrics\">Metrics</a></p>\n"
                           "</body></html>\n";

QString notServing(const QString &why)
{
    // A free function has no tr(), so the class's translation context is named by hand.
    return QCoreApplication::translate("MetricsEndpoint", "指标服务未启动：%1").arg(why);
}

// The value of one header of a request head, without the blanks around it.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to pass over the request line. Trimming also takes off the '\r' that splitting
    // at '\n' leaves, so "authorization:  Bearer x\r" gives "Bearer x". The first match wins, and
    // an absent header gives an empty value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Every file the web configuration reads, in one text, to tell whether any changed.
QByteArray webConfigBytes(const QString &path, const MetricsWebConfig *web)
{
    QByteArray bytes;
    QStringList paths{path};
    if (web)
        paths << web->certFile << web->keyFile << web->clientCaFile;
    // Each path adds a digest and a newline, or just the newline when it is empty or cannot be
    // read, so a file that vanishes changes the text too. Keeping digests means that a private
    // key's bytes do not stay in m_webConfigBytes.
    for (const QString &name : paths) {
        QFile file(name);
        if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
            bytes += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        bytes += '\n';
    }
    return bytes;
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The last colon parts host and port, so "[::1]:9100" splits into "[::1]" and 9100. "::1:9100"
    // leaves the host "::1", which is refused below for its missing brackets, and ":9100" is
    // refused here for its empty host.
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

// Wraps a function that returns its text into one that replies at once, so that answerPath has a
// single form to call.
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
            QCoreApplication::translate("MetricsEndpoint", "[METRICS] LISTEN=%1 不是“地址:端口”")
                .arg(settings.metricsListen));
    m_remote = !address->host.isLoopback();
    m_allowRemote = settings.metricsAllowRemote;
    m_hasToken = !settings.metricsToken.isEmpty();
    m_webConfigPath = settings.metricsWebConfig;
    m_auth.setToken(settings.metricsToken.toUtf8());
    // Made before useWebConfig, which hands its TLS settings to the server, and before listen, so
    // that no connection is accepted ahead of them.
    m_server = new MetricsTlsServer(this);
    if (const QString refused = useWebConfig(); !refused.isEmpty()) {
        delete m_server;
        m_server = nullptr;
        return notServing(refused);
    }
    if (!m_server->listen(address->host, address->port)) {
        // The text is copied out first because the server that holds it is deleted next.
        const QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return notServing(QCoreApplication::translate("MetricsEndpoint", "无法监听 %1：%2")
                              .arg(settings.metricsListen, error));
    }
    connect(m_server, &QTcpServer::newConnection, this, &MetricsEndpoint::acceptConnections);
    // A remote address without TLS got past refusedAccess by having a token, so this case does
    // mean a token sent in the clear.
    if (m_remote && !m_server->usesTls() && m_log)
        m_log(QCoreApplication::translate("MetricsEndpoint",
                                          "警告：指标服务的令牌以明文 HTTP 发往其他主机；"
                                          "请在 [METRICS] WEBCONFIG= 的文件中配置 TLS"));
    return {};
}

// Reads the web configuration (when there is one), checks that it lets the endpoint
// serve whom it would serve, and puts its TLS and users in place. Empty text on success.
QString MetricsEndpoint::useWebConfig()
{
    // Every step that can fail comes before the first one that changes the server or the users. A
    // refusal during a reload therefore leaves the settings in force whole, not half replaced.
    std::optional<MetricsWebConfig> web;
    QString error;
    if (!m_webConfigPath.isEmpty() && !(web = ReadMetricsWebConfig(m_webConfigPath, error)))
        return error;
    if (const QString refused = refusedAccess(web); !refused.isEmpty())
        return refused;
    std::optional<QSslConfiguration> tls;
    if (web && web->tls()) {
        // MakeTlsConfiguration fills the object through a reference, so one has to exist before
        // the call.
        tls.emplace();
        if (const QString unusable =
                MakeTlsConfiguration(*web, QDateTime::currentDateTimeUtc(), *tls);
            !unusable.isEmpty())
            return unusable;
    }
    // From here on nothing is refused. Without a web configuration, tls is empty and so is the
    // user list, which clears whatever was set before.
    m_server->setTls(tls);
    m_auth.setUsers(web ? web->users : std::map<QString, QByteArray>());
    m_webConfigBytes = webConfigBytes(m_webConfigPath, web ? &*web : nullptr);
    if (web)
        watchWebConfig(*web);
    return {};
}

// Another host may read only with permission and a secret that a listener on the way
// cannot take: a token (over TLS, or with a warning over plain HTTP), or over TLS a user's
// password or a verified client certificate. Passwords never go over plain HTTP to it.
QString MetricsEndpoint::refusedAccess(const std::optional<MetricsWebConfig> &web) const
{
    // A loopback address is served even when no token or user is set.
    if (!m_remote)
        return {};
    if (!m_allowRemote)
        return QCoreApplication::translate(
            "MetricsEndpoint", "监听地址不是本机回环地址；对其他主机开放需要 [METRICS] "
                               "ALLOW_REMOTE=1 和 TOKEN=（或 WEBCONFIG= 中的 TLS 与用户）");
    const bool tls = web && web->tls();
    // Refused even if a token is set as well, since a user would still send the password in the
    // clear.
    if (web && !web->users.empty() && !tls)
        return QCoreApplication::translate("MetricsEndpoint",
                                           "%1 设了 basic_auth_users 却没有 tls_server_config："
                                           "密码不能以明文 HTTP 发往其他主机")
            .arg(m_webConfigPath);
    // Without a token, TLS alone is not enough: it hides the traffic but does not tell who is
    // asking. TLS with users passes, and so does TLS with verified client certificates.
    if (!m_hasToken && !(tls && (!web->users.empty() || web->verifiesClients())))
        return QCoreApplication::translate(
            "MetricsEndpoint", "ALLOW_REMOTE=1 还需要 [METRICS] TOKEN=，或 WEBCONFIG= 中的 "
                               "tls_server_config 与 basic_auth_users");
    return {};
}

// Watches the file and what it names, and their folders: an editor or a certificate
// renewal often writes a new file and renames it over the old one.
void MetricsEndpoint::watchWebConfig(const MetricsWebConfig &web)
{
    // Made on the first call and kept; later calls only renew the list of paths, so the signals
    // are not connected twice.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        m_reload = new QTimer(this);
        m_reload->setSingleShot(true);
        m_reload->setInterval(200); // one re-read for the several events of one save
        connect(m_reload, &QTimer::timeout, this, &MetricsEndpoint::reloadWebConfig);
        // Starting a running timer restarts it, so the re-read comes 200 ms after the last event:
        // events at 0, 50 and 120 ms lead to one re-read at 320 ms.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, m_reload, qOverload<>(&QTimer::start));
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reload,
                qOverload<>(&QTimer::start));
    }
    QStringList paths;
    for (const QString &file : {m_webConfigPath, web.certFile, web.keyFile, web.clientCaFile}) {
        if (file.isEmpty())
            continue;
        paths << file << QFileInfo(file).absolutePath();
    }
    // The certificate and its key often share a folder, which would otherwise be listed twice.
    paths.removeDuplicates();
    // The whole list is rebuilt because Qt stops watching a file that was removed or renamed over,
    // and because the new configuration may name other files. The emptiness checks avoid Qt's
    // warning about an empty list.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_watcher->addPaths(paths);
}

void MetricsEndpoint::reloadWebConfig()
{
    QString error;
    // Read here to learn which files it names, as their contents count in the comparison;
    // useWebConfig then reads it again to apply it.
    const auto web = ReadMetricsWebConfig(m_webConfigPath, error);
    if (webConfigBytes(m_webConfigPath, web ? &*web : nullptr) == m_webConfigBytes)
        return; // a neighbour in the folder changed, not these files
    // When the file itself cannot be read, its error is the reason and useWebConfig is not called.
    // The refused contents are remembered as well, so one bad save is reported once, however many
    // events the folder sends afterwards.
    if (const QString refused = web ? useWebConfig() : error; !refused.isEmpty()) {
        // The old settings stay; so that a fix is seen, the watch stays on the same files.
        m_webConfigBytes = webConfigBytes(m_webConfigPath, web ? &*web : nullptr);
        if (m_log)
            m_log(QCoreApplication::translate("MetricsEndpoint",
                                              "指标服务仍用原来的 TLS 与用户设置：%1")
                      .arg(refused));
        return;
    }
    if (m_log)
        m_log(QCoreApplication::translate("MetricsEndpoint", "指标服务已重新读取 %1")
                  .arg(m_webConfigPath));
}

bool MetricsEndpoint::usesTls() const
{
    return m_server && m_server->usesTls();
}

bool MetricsEndpoint::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 MetricsEndpoint::port() const
{
    // When port 0 was asked for, this is the port that the system chose.
    return m_server ? m_server->serverPort() : 0;
}

void MetricsEndpoint::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied. Room is made
    // before the new socket is tracked, so it is neither counted nor picked to give way.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        makeRoom(socket->peerAddress());
        track(socket);
        // Bytes that came before readyRead was connected raise no new signal, and the request
        // would wait until its deadline.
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
    // Runs from accepting, beside the timer for the first byte; readRequest later sets the timer
    // to what is left of it.
    connection.headBy = QDeadlineTimer(m_limits.headMs);
    connect(connection.deadline, &QTimer::timeout, socket, [this, socket] { drop(socket); });
    connection.deadline->start(m_limits.firstByteMs);
    // This is also how an answered connection is cleared away, once respond has closed it.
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
            // A connection without its head beats one that has sent it, and among equals the lower
            // serial wins. With 1 answered and 2 and 3 waiting, 1 is taken first, 2 replaces it
            // and 3 does not replace 2.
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
    // The new connection is not in the map yet, hence >=: at a cap of 64 with 64 open, one goes
    // and the new one makes 64 again. The minimum of 1 ensures that a matching entry exists, so
    // oldest does not return end().
    while (!m_connections.empty()
           && std::count_if(m_connections.begin(), m_connections.end(), [&](const auto &entry) {
                  return samePeer(entry.second);
              }) >= std::max(1, m_limits.maxConnectionsPerPeer))
        drop(oldest(samePeer)->first);
    // With a cap of 0 or less the loop ends when the map is empty, and the new connection is still
    // taken.
    while (!m_connections.empty() && int(m_connections.size()) >= m_limits.maxConnections)
        drop(oldest(anyPeer)->first);
}

void MetricsEndpoint::drop(QTcpSocket *socket)
{
    // Erasing first makes a second call harmless: abort can emit disconnected, which leads back
    // here. deleteLater is needed because this may run inside a signal of the socket or of its
    // timer.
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
        // Taken out and thrown away, so that data sent after the head does not pile up while the
        // answer is awaited.
        socket->readAll(); // nothing after the head is read
        return;
    }
    // Done for the first bytes and not for later ones, so sending slowly gains no time. A first
    // byte after 900 ms leaves 1100 of the default 2000 ms.
    if (connection.head.isEmpty())
        connection.deadline->start(int(std::max<qint64>(0, connection.headBy.remainingTime())));
    // Reads at most one byte beyond the limit, which is enough to tell a head that is too long:
    // 8192 bytes without a blank line wait for more, 8193 get a 431.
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
    // The head is copied out because answering may close the socket and have drop erase this
    // entry; connection must not be used after the call.
    const QByteArray head = connection.head.left(end);
    connection.head.clear();
    answer(socket, head);
}

void MetricsEndpoint::answer(QTcpSocket *socket, const QByteArray &head)
{
    const qsizetype lineEnd = head.indexOf('\n');
    const QByteArray requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly three parts, as in "GET /metrics HTTP/1.1"; a doubled space makes a fourth and gives
    // a 400.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        respond(socket, 400, "Bad Request", "text/plain", "bad request\n");
        return;
    }
    const QByteArray &method = parts[0];
    QByteArray path = parts[1];
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    // Checked before the method and path are looked at, so a refused client gets a 401 for unknown
    // paths too. The verdict may come later, so method and path are captured as copies. The
    // pointer tells whether the socket was deleted, the map whether it was dropped and only awaits
    // deletion.
    m_auth.check(headerValue(head, "Authorization"), [this, socket = QPointer<QTcpSocket>(socket),
                                                      method, path](bool allowed) {
        if (!socket || !m_connections.count(socket.data()))
            return;
        if (allowed)
            answerAuthorized(socket, method, path);
        else
            respond(socket, 401, "Unauthorized", "text/plain", "unauthorized\n",
                    m_auth.hasUsers() ? "WWW-Authenticate: Basic realm=\"qorvinmon\"\r\n"
                                      : "WWW-Authenticate: Bearer realm=\"qorvinmon\"\r\n");
    });
}

void MetricsEndpoint::answerAuthorized(QTcpSocket *socket, const QByteArray &method,
                                       const QByteArray &path)
{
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
        // The text may come after the connection is gone, hence the same two checks as in answer.
        // The answer deadline is already running, so a body that does not reply in time costs the
        // client its connection.
        m_body([this, socket = QPointer<QTcpSocket>(socket), withBody](const QByteArray &text) {
            if (socket && m_connections.count(socket.data()))
                respond(socket, 200, "OK", PrometheusText::ContentType, text, {}, withBody);
        });
    } else {
        respond(socket, 404, "Not Found", "text/plain", "not found\n", {}, withBody);
    }
}

void MetricsEndpoint::respond(QTcpSocket *socket, int status, const QByteArray &reason,
                              const QByteArray &contentType, const QByteArray &body,
                              const QByteArray &extraHeaders, bool withBody)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    // Counts the body even when it is held back, as a HEAD answer states the length that GET would
    // give.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Added as it stands, so each extra header must bring its own "\r\n".
    head += extraHeaders;
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (withBody)
        socket->write(body); // shares the text instead of copying it
    // Closes after the pending bytes are written, not at once; the answer deadline bounds how long
    // that may take.
    socket->disconnectFromHost();
}
