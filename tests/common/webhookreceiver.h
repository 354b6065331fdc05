/*
 * Takes HTTP requests on a loopback port, records them for a test to inspect, and answers as the
 * status given at construction asks. Each new socket feeds read(), which gathers bytes until one
 * request is complete, stores it, and then replies, stays silent or hands over to drip(). It all
 * runs on signals, so an event loop must turn before anything is recorded.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A loopback HTTP receiver for webhook calls: keeps each request's body and answers every
// request with one status (0: accept the connection and never answer; Drip: send a status
// line and headers, then one byte of the body every DripIntervalMs, never all of it).
class WebhookReceiver final : public QObject
{
public:
    static constexpr int Drip = -1;
    static constexpr int DripIntervalMs = 2000;

    explicit WebhookReceiver(int status)
        : m_status(status)
    {
        // Port 0 lets the system pick a free port, which port() reports afterwards.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(port()) + "/hook"; }

    // Both lists grow together, so the same index belongs to the same request.
    QList<QByteArray> heads;
    QList<QByteArray> bodies;

private:
    void read(QTcpSocket *socket)
    {
        // A request can arrive in pieces; the bytes not yet consumed wait in a property of their
        // own socket.
        QByteArray data = socket->property("data").toByteArray() + socket->readAll();
        socket->setProperty("data", data);
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = data.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // With the blank line at offset 60 and a length of 20, nothing is recorded before 84 bytes
        // are there.
        if (data.size() < end + 4 + length)
            return;
        heads << head;
        bodies << data.mid(end + 4, length);
        socket->setProperty("data", data.mid(end + 4 + length));
        if (m_status == 0)
            return;
        if (m_status == Drip) {
            drip(socket);
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(m_status)
                      + " Status\r\nContent-Length: 0\r\n\r\n");
    }

    void drip(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // As a child of the socket, the timer cannot outlive the socket it writes to.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
        timer->start(DripIntervalMs);
    }

    QTcpServer m_server;
    int m_status;
};
