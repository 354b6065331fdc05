#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A loopback HTTP receiver for webhook calls: keeps each request's head and body and answers
// every request with one status, or as a hostile receiver does:
// - 0: accepts the connection and never answers;
// - Drip: sends a status line, then one byte of a header every DripIntervalMs, never the
//   end of the head;
// - EndlessBody: a whole 200 head, then a body that never ends, as fast as it is read;
// - EndlessHeaders: a status line, then header lines that never end, as fast as read;
// - a 3xx status: that status with a Location back to the receiver itself.
// The status can be changed, and the receiver closed and opened again on its port.
class WebhookReceiver final : public QObject
{
public:
    static constexpr int Drip = -1;
    static constexpr int EndlessBody = -2;
    static constexpr int EndlessHeaders = -3;
    static constexpr int DripIntervalMs = 2000;

    explicit WebhookReceiver(int status, quint16 port = 0)
        : m_status(status)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        m_port = m_server.serverPort();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    quint16 port() const { return m_port; }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(port()) + "/hook"; }

    void setStatus(int status) { m_status = status; }
    // Closed, a call is refused; opened again, on the same port.
    void close() { m_server.close(); }
    bool reopen() { return m_server.listen(QHostAddress::LocalHost, m_port); }

    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    QList<QByteArray> delivered; // the bodies answered with a 2xx status

private:
    void read(QTcpSocket *socket)
    {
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
        if (data.size() < end + 4 + length)
            return;
        heads << head;
        bodies << data.mid(end + 4, length);
        socket->setProperty("data", data.mid(end + 4 + length));
        answer(socket);
    }

    void answer(QTcpSocket *socket)
    {
        if (m_status == 0)
            return;
        if (m_status == Drip) {
            socket->write("HTTP/1.1 200 OK\r\nX-Slow: ");
            every(socket, DripIntervalMs, [socket] { socket->write("x"); });
        } else if (m_status == EndlessBody) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n");
            endless(socket, QByteArray(64 * 1024, 'x'));
        } else if (m_status == EndlessHeaders) {
            socket->write("HTTP/1.1 200 OK\r\n");
            endless(socket,
                    QByteArray(1000, 'h').prepend("X-Filler: ").append("\r\n").repeated(64));
        } else {
            const QByteArray location =
                m_status >= 300 && m_status < 400 ? "Location: " + url() + "\r\n" : QByteArray();
            if (m_status >= 200 && m_status < 300)
                delivered << bodies.back();
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n" + location
                          + "Content-Length: 0\r\n\r\n");
        }
    }

    template<typename Step>
    void every(QTcpSocket *socket, int ms, Step step)
    {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, step);
        connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
        timer->start(ms);
    }

    // Writes the chunk again each time the socket has sent most of what it holds.
    void endless(QTcpSocket *socket, const QByteArray &chunk)
    {
        const auto more = [socket, chunk] {
            if (socket->state() == QAbstractSocket::ConnectedState
                && socket->bytesToWrite() < chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    int m_status;
};
