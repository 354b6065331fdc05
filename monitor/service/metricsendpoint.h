#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
struct ServiceSettings;

// Where the endpoint listens: an IP address (IPv6 in brackets) or "localhost", and a port.
struct ListenAddress
{
    QHostAddress host;
    quint16 port = 0;
};
// nullopt when the text is not "host:port" with a port in 1..65535 (0 is accepted: any
// free port, for tests).
std::optional<ListenAddress> ParseListenAddress(const QString &text);

// A small HTTP responder: GET (or HEAD) /metrics answers with the text the body function
// hands back, / with a page linking to it, /-/healthy and /-/ready with the program's
// state; any other path 404. It never serves a host other than a loopback address unless
// remote access is allowed and a bearer token is set, which every request must then carry.
// Requests are bounded: the request head in size, the open connections in number, each
// connection in time (its first byte, its whole head, its answer); every answer closes its
// connection. Connections are capped in all and per peer address; at a cap a new
// connection pushes out the oldest one (of that peer, at the peer's cap) that has not sent a
// whole head, so idle and dripping clients cannot keep a scrape from another host out, and
// the caps are far above what one scraper and a few dozen hostile sockets take.
class MetricsEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsEndpoint)

public:
    using Reply = std::function<void(const QByteArray &text)>;
    // Hands the metrics text to the reply, at once or later on the endpoint's thread.
    using Body = std::function<void(Reply)>;
    using Ready = std::function<bool()>;

    static constexpr qsizetype MaxRequestHeadBytes = 8 * 1024;

    // How long a connection may take for each step, and how many may be open.
    struct Limits
    {
        int firstByteMs = 1000; // from accepting to the first byte of the request
        int headMs = 2000;      // from accepting to the end of the request head
        int answerMs = 10000;   // from the head to the whole answer written
        int maxConnections = 256;
        int maxConnectionsPerPeer = 64;
    };

    explicit MetricsEndpoint(Body body, QObject *parent = nullptr);
    // A body rendered at once on each request.
    explicit MetricsEndpoint(std::function<QByteArray()> body, QObject *parent = nullptr);
    ~MetricsEndpoint() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }
    // Whether /-/ready answers 200; always when not set.
    void setReady(Ready ready) { m_ready = std::move(ready); }

    // Starts listening as the settings say. Empty text when listening (or when LISTEN is
    // empty and the endpoint stays off), else the message saying why it does not serve.
    QString start(const ServiceSettings &settings);
    bool isListening() const;
    quint16 port() const;
    int openConnections() const { return int(m_connections.size()); }

private:
    struct Connection
    {
        quint64 serial = 0; // accepting order
        QHostAddress peer;
        QByteArray head;
        bool headDone = false;
        QTimer *deadline = nullptr;
        QDeadlineTimer headBy;
    };

    void acceptConnections();
    void track(QTcpSocket *socket);
    void makeRoom(const QHostAddress &peer);
    void drop(QTcpSocket *socket);
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head);
    void answerPath(QTcpSocket *socket, const QByteArray &path, bool withBody);
    static void respond(QTcpSocket *socket, int status, const QByteArray &reason,
                        const QByteArray &contentType, const QByteArray &body,
                        const QByteArray &extraHeaders = {}, bool withBody = true);
    bool authorized(const QByteArray &head) const;

    Body m_body;
    Ready m_ready;
    Limits m_limits;
    QTcpServer *m_server = nullptr;
    QByteArray m_token; // empty: no token asked for
    std::map<QTcpSocket *, Connection> m_connections;
    quint64 m_accepted = 0;
};
