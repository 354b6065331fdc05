/*
 * Runs one HTTP POST as a chain of socket and timer events. The constructor starts the deadline,
 * then either connects to a literal address or polls a name lookup until it has one; the connected
 * or encrypted signal writes the request, and incoming bytes are gathered until the head shows a
 * final status. Success, timeout, lookup failure and socket or TLS errors all meet in finish,
 * which reports through m_done. A set m_done means the call is still running, and lookUp, readHead
 * and finish test it before acting.
 */
#include "service/webhookcall.h"

#include "version.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

// How often a name lookup under way is looked at.
constexpr int LookupPollMs = 5;

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

// "HTTP/1.1 200 OK" → 200; 0 when the line is not a status line.
int statusCode(const QByteArray &line)
{
    // The code sits at a fixed place: "HTTP/1." and one more character, a space at index 8, then
    // three digits at 9 to 11, hence at least 12 bytes. "HTTP/2 200" gives 0.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
        return 0;
    bool ok = false;
    const int code = line.mid(9, 3).toInt(&ok);
    return ok && code >= 100 && code <= 599 ? code : 0;
}

QString seconds(int ms)
{
    // Three significant digits without trailing zeros: 1500 ms reads "1.5" and 10000 ms reads
    // "10".
    return QString::number(ms / 1000.0, 'g', 3);
}

} // namespace

WebhookCall::WebhookCall(const QUrl &url, const QByteArray &body, int timeoutMs, Done done,
                         QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_request(Request(url, body))
    , m_done(std::move(done))
    , m_timeoutMs(timeoutMs)
{
    const bool https = isHttps(url);
    m_socket = https ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Qt reads no more from the system than this while the head is being looked at.
    m_socket->setReadBufferSize(MaxHeadBytes);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        finish({false, 0,
                QCoreApplication::translate("AlarmWebhook", "%1 秒内未完成")
                    .arg(seconds(m_timeoutMs))});
    });
    m_deadline->start(m_timeoutMs);
    connect(m_socket, &QAbstractSocket::readyRead, this, &WebhookCall::readHead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        // A receiver may answer and close at once: what it sent is read first.
        readHead();
        if (m_done)
            finish({false, 0, m_socket->errorString()});
    });
    // Over TLS the request waits for encrypted, not connected, so neither the document nor the
    // credentials go out before the handshake is done.
    if (https) {
        auto *tls = static_cast<QSslSocket *>(m_socket);
        connect(tls, &QSslSocket::encrypted, this, &WebhookCall::sendRequest);
        // A certificate error ends the call, with the first error's text as the reason; nothing
        // here tells the socket to ignore it.
        connect(tls, &QSslSocket::sslErrors, this, [this, tls] {
            finish({false, 0, tls->sslHandshakeErrors().value(0).errorString()});
        });
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, &WebhookCall::sendRequest);
    }
    // A host that is already an address needs no lookup; m_lookup and m_lookupPoll then stay
    // unset, which is why finish tests the timer's pointer.
    if (const QHostAddress literal(url.host()); !literal.isNull()) {
        connectTo(literal);
        return;
    }
    m_lookup.emplace(url.host());
    m_lookupPoll = new QTimer(this);
    connect(m_lookupPoll, &QTimer::timeout, this, &WebhookCall::lookUp);
    m_lookupPoll->start(LookupPollMs);
    lookUp();
}

void WebhookCall::lookUp()
{
    if (!m_done || !m_lookup->Done())
        return;
    m_lookupPoll->stop();
    const std::optional<EchoTarget> answer = m_lookup->Answer();
    if (!answer) {
        finish({false, 0, QCoreApplication::translate("AlarmWebhook", "无法解析主机名")});
        return;
    }
    QHostAddress address;
    if (answer->family == EchoTarget::Family::IPv4) {
        address.setAddress(qFromBigEndian(answer->ipv4));
    } else {
        address.setAddress(answer->ipv6.data());
        // A link-local IPv6 address can only be reached together with its interface, so a scope
        // that is set must go along.
        if (answer->scopeId != 0)
            address.setScopeId(QString::number(answer->scopeId));
    }
    connectTo(address);
}

void WebhookCall::connectTo(const QHostAddress &address)
{
    const bool https = isHttps(m_url);
    const quint16 port = quint16(m_url.port(https ? 443 : 80));
    if (https)
        // The certificate is checked against the URL's host name, not the address.
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(address.toString(), port,
                                                                    m_url.host());
    else
        m_socket->connectToHost(address, port);
}

WebhookCall::~WebhookCall()
{
    // Cleared before the abort, so that a signal sent while the socket closes cannot reach the
    // callback.
    m_done = nullptr;
    m_socket->abort();
}

QByteArray WebhookCall::Request(const QUrl &url, const QByteArray &body)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them: ::1 with port 8080
    // becomes [::1]:8080.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: qorvinmon/"
                      + QorvinVersionText().toLatin1()
                      + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    if (!url.userName().isEmpty()) {
        // Percent escapes are undone before Base64, so a password written p%40ss in the URL is
        // sent as p@ss.
        const QByteArray credentials = url.userName(QUrl::FullyDecoded).toUtf8() + ':'
                                       + url.password(QUrl::FullyDecoded).toUtf8();
        head += "Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    return head + "\r\n" + body;
}

bool WebhookCall::CanCall(const QUrl &url)
{
    return !isHttps(url) || QSslSocket::supportsSsl();
}

void WebhookCall::sendRequest()
{
    m_socket->write(m_request);
}

void WebhookCall::readHead()
{
    while (m_done && m_socket->bytesAvailable() > 0) {
        // A pass that goes on without finding the blank line leaves at most 8192 bytes in m_head,
        // so there is room for at least four more and the read size never falls to zero.
        m_head += m_socket->read(MaxHeadBytes + 4 - m_head.size());
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > MaxHeadBytes)
                finish({false, 0,
                        QCoreApplication::translate("AlarmWebhook", "应答头超过 %1 字节")
                            .arg(MaxHeadBytes)});
            continue;
        }
        const int status = statusCode(m_head.left(m_head.indexOf("\r\n")));
        if (status >= 100 && status < 200) {
            // An interim answer ("100 Continue"): the final one follows.
            m_head.remove(0, end + 4);
            continue;
        }
        // Only 2xx counts as delivered: 204 succeeds, 302 and 500 fail with their status kept, and
        // an unreadable status line fails with 0.
        if (status == 0)
            finish({false, 0, QCoreApplication::translate("AlarmWebhook", "应答不是 HTTP")});
        else if (status >= 300 && status < 400)
            finish({false, status,
                    QCoreApplication::translate("AlarmWebhook", "HTTP %1（不跟随重定向）")
                        .arg(status)});
        else if (status >= 300 || status < 200)
            finish({false, status, QStringLiteral("HTTP %1").arg(status)});
        else
            finish({true, status, QString()});
    }
}

void WebhookCall::finish(Outcome outcome)
{
    if (!m_done)
        return;
    // The body is never read: the connection ends with the status known.
    m_deadline->stop();
    if (m_lookupPoll)
        m_lookupPoll->stop();
    m_socket->abort();
    // m_done is emptied before the callback runs, so a finish reached from inside it returns at
    // the first check. The explicit nullptr is needed because a moved-from std::function has no
    // guaranteed state.
    const Done done = std::move(m_done);
    m_done = nullptr;
    done(outcome);
}
