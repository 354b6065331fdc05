#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

#include <sys/socket.h>

// A loopback TCP server on a free port that answers each connection by a script.
class ScriptedServer final : public QObject
{
public:
    enum class Behaviour {
        Answer,         // after the first data, send `reply`
        AnswerTwice,    // after the first data, send `reply`, then `second` 200 ms later
        Silent,         // accept and never answer
        CloseAtOnce,    // accept and close without data
        ResetAtOnce,    // accept and reset the connection (RST) without data
        GreetFirst,     // send `reply` as soon as the client connects
        AnswerWhenTold, // after the first data, send `reply` once answerWaiting() is called
    };

    explicit ScriptedServer(Behaviour behaviour, QByteArray reply = {}, QByteArray second = {},
                            const QHostAddress &address = QHostAddress::LocalHost)
        : m_behaviour(behaviour)
        , m_reply(std::move(reply))
        , m_second(std::move(second))
    {
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    // Connections whose first data has come and that wait for answerWaiting().
    int waiting() const { return int(m_waiting.size()); }
    void answerWaiting()
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_waiting, {}))
            if (socket)
                socket->write(m_reply);
    }
    // Every byte received on any connection, in order.
    QByteArray received;
    int connections = 0;
    // Connections the client closed: after that nothing more can reach the client on them.
    int closedByClient = 0;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            if (m_behaviour == Behaviour::CloseAtOnce) {
                socket->disconnectFromHost();
                continue;
            }
            if (m_behaviour == Behaviour::ResetAtOnce) {
                // Lingering for no time makes the close a reset.
                const linger now{1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now,
                             sizeof now);
                socket->abort();
                continue;
            }
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            if (m_behaviour == Behaviour::GreetFirst)
                socket->write(m_reply);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const bool first = socket->property("answered").isNull();
                received += socket->readAll();
                if (!first)
                    return;
                socket->setProperty("answered", true);
                if (m_behaviour == Behaviour::Answer || m_behaviour == Behaviour::AnswerTwice)
                    socket->write(m_reply);
                if (m_behaviour == Behaviour::AnswerWhenTold)
                    m_waiting.push_back(socket);
                if (m_behaviour == Behaviour::AnswerTwice) {
                    QPointer<QTcpSocket> guarded(socket);
                    QTimer::singleShot(200, this, [guarded, this] {
                        if (guarded)
                            guarded->write(m_second);
                    });
                }
            });
        }
    }

    QTcpServer m_server;
    Behaviour m_behaviour;
    QByteArray m_reply;
    QByteArray m_second;
    QList<QPointer<QTcpSocket>> m_waiting;
};

// A port on which nothing listens: a server is opened on a free port and closed again.
inline quint16 RefusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
