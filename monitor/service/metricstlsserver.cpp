#include "service/metricstlsserver.h"

#include <QSslSocket>

void MetricsTlsServer::incomingConnection(qintptr handle)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(handle);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*m_tls);
    // A client that cannot show a valid certificate where one is required, or speaks
    // plain HTTP to this port, fails the handshake and is closed.
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->abort(); });
    socket->startServerEncryption();
    addPendingConnection(socket);
}
