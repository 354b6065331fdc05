#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "service/metricsauth.h"
#include "service/metricswebconfig.h"

class MetricsTlsServer;
class QFileSystemWatcher;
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
// state; any other path 404. Over TLS and with basic authentication when the web
// configuration file ([METRICS] WEBCONFIG=) asks, re-read whenever it or a file it names
// changes. It never serves a host other than a loopback address unless remote access is
// allowed and requests must carry a bearer token, or come over TLS with a user's password
// or a verified client certificate.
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
    using Log = std::function<void(const QString &line)>;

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
    // Where warnings and re-reads of the web configuration are told.
    void setLog(Log log) { m_log = std::move(log); }

    // Starts listening as the settings say. Empty text when listening (or when LISTEN is
    // empty and the endpoint stays off), else the message saying why it does not serve.
    QString start(const ServiceSettings &settings);
    bool isListening() const;
    quint16 port() const;
    int openConnections() const { return int(m_connections.size()); }
    bool usesTls() const;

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
    QString useWebConfig();
    QString refusedAccess(const std::optional<MetricsWebConfig> &web) const;
    void watchWebConfig(const MetricsWebConfig &web);
    void reloadWebConfig();
    void answer(QTcpSocket *socket, const QByteArray &head);
    void answerAuthorized(QTcpSocket *socket, const QByteArray &method, const QByteArray &path);
    void answerPath(QTcpSocket *socket, const QByteArray &path, bool withBody);
    static void respond(QTcpSocket *socket, int status, const QByteArray &reason,
                        const QByteArray &contentType, const QByteArray &body,
                        const QByteArray &extraHeaders = {}, bool withBody = true);

    Body m_body;
    Ready m_ready;
    Log m_log;
    Limits m_limits;
    MetricsTlsServer *m_server = nullptr;
    MetricsAuth m_auth{this}; // a child, so that it moves to the endpoint's thread with it
    bool m_remote = false;
    bool m_allowRemote = false;
    bool m_hasToken = false;
    QString m_webConfigPath;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reload = nullptr;
    QByteArray m_webConfigBytes; // what the files read last held, to skip unchanged re-reads
    std::map<QTcpSocket *, Connection> m_connections;
    quint64 m_accepted = 0;
};
