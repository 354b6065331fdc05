#include "platform/desktophandover.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Both requests are as long, so a request is read whole or not at all.
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray presenceRequest = QByteArrayLiteral("here\n");
const QByteArray acceptedReply = QByteArrayLiteral("ok\n");

} // namespace

DesktopHandover::DesktopHandover(int requestTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_requestTimeoutMs(requestTimeoutMs)
{}

DesktopHandover::~DesktopHandover()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString DesktopHandover::socketPath(const QString &folder)
{
    // The runtime folder is the user's own (mode 0700), so only the user's programs reach
    // the socket; the folder's canonical path names it, shortened to keep within the
    // length a socket's path may have.
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(folder).absolutePath());
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    static const QString runtime = [] {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return location.isEmpty() ? QDir::tempPath() : location;
    }();
    return runtime + QStringLiteral("/qorvinmon-") + QString::fromLatin1(digest)
           + QStringLiteral(".sock");
}

bool DesktopHandover::listen(const QString &folder)
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(MaxWaitingConnections);
    const QString path = socketPath(folder);
    QLocalServer::removeServer(path);
    connect(m_server, &QLocalServer::newConnection, this, &DesktopHandover::onNewConnection);
    return m_server->listen(path);
}

bool DesktopHandover::isListening() const
{
    return m_server && m_server->isListening();
}

void DesktopHandover::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_waiting.removeAll(nullptr);
        if (m_waiting.size() >= MaxWaitingConnections)
            m_waiting.takeFirst()->abort();
        m_waiting << socket;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QTimer::singleShot(m_requestTimeoutMs, socket, [socket] { socket->abort(); });
        onReadyRead(socket);
    }
}

void DesktopHandover::onReadyRead(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < showRequest.size())
        return;
    const QByteArray request = socket->read(showRequest.size());
    if (request == showRequest || request == presenceRequest)
        socket->write(acceptedReply);
    if (request == showRequest)
        emit ShowRequested();
    socket->disconnectFromServer();
}

bool DesktopHandover::handOver(const QString &folder, int timeoutMs, Request request)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(request == Request::Show ? showRequest : presenceRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (reply.size() < acceptedReply.size() && !deadline.hasExpired()
           && socket.waitForReadyRead(int(deadline.remainingTime())))
        reply += socket.read(acceptedReply.size() - reply.size());
    return reply == acceptedReply;
}
