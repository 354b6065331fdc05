#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QHostInfo;
class QTcpSocket;

// The TCP client component: one connection at a time, asynchronous connect with name
// resolution, and three events. Text goes out and comes in in the system code page.
//
// State() numbers the states as the monitor shows them:
// 0 closed, 1 open, 2 listening, 3 connection pending, 4 resolving host,
// 5 host resolved, 6 connecting, 7 connected, 8 closing, 9 error.
class TcpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpClient)

public:
    explicit TcpClient(QObject *parent = nullptr);
    ~TcpClient() override;

    // Drops the connection and any event not yet delivered; harmless when closed.
    void Close();
    // Returns at once; the outcome arrives as Connected or Error. A request that cannot
    // even start (empty host, port outside 1..65535) is refused by the call itself: false,
    // LastError() says why, the client stays closed and no event follows.
    bool Connect(const QString &host, double port);
    // Why the last Connect was refused at once; empty after one that started.
    QString LastError() const { return m_lastError; }
    // Sends text converted to the system code page; false when nothing could be sent.
    bool SendData(const QString &text);
    bool SendData(const QByteArray &bytes);
    // The data received so far, as text in the system code page: at most
    // MaxArrivalBytes, which is also all the client buffers, so a server that floods
    // costs neither memory nor time.
    QString GetData();

    // Plenty to grade a first reply.
    static constexpr qint64 MaxArrivalBytes = 64 * 1024;
    int State() const;
    // Whether the last attempt is still without an outcome for its caller: resolving,
    // connecting or connected (the peer may have closed without data), neither failed nor
    // closed by Close.
    bool AttemptUnderWay() const;
    // Milliseconds since the last Connect that started an attempt; -1 before any.
    qint64 AttemptAgeMs() const;
    QString RemoteHostIP() const;
    int RemotePort() const;

signals:
    void Connected();
    void DataArrival(qint64 bytes);
    void Error(const QString &description);

private slots:
    void hostLookedUp(const QHostInfo &info);

private:
    // Until connected, the attempt is the client's own: the name looked up, then each
    // address tried in turn with a socket of its own watched among all pending attempts.
    enum class Phase { Idle, Resolving, Connecting };

    template<typename Event>
    void deliverLater(Event event);
    void startConnecting(const QList<QHostAddress> &addresses);
    void connectToNextAddress();
    void attemptFinished(int error);
    void handOver(int fd);
    void fail(QString description);
    void dropAttempt();
    QTcpSocket *makeSocket();
    void releaseSocket();
    void closeConnectionFd();

    QTcpSocket *m_socket = nullptr; // from a connection made until Close
    Phase m_phase = Phase::Idle;
    int m_lookupId = -1;
    QList<QHostAddress> m_addresses; // still to try
    quint16 m_port = 0;
    int m_pendingFd = -1;
    int m_connectionFd = -1; // the connected socket, also held by the Qt socket
    quint64 m_pendingTicket = 0;
    QString m_attemptError; // why the last address tried failed
    bool m_failed = false;
    quint64 m_generation = 0; // Close() invalidates queued events of earlier attempts
    bool m_peerClosed = false;
    QString m_remoteHostIP;
    int m_remotePort = 0;
    QString m_lastError;
    QElapsedTimer m_attemptClock; // since the last attempt started
};
