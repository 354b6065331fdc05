#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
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

// A small HTTP responder for one path: GET /metrics answers with what the body function
// renders at that moment, any other path 404. It never serves a host other than a
// loopback address unless remote access is allowed and a bearer token is set, which every
// request must then carry. Requests are bounded: the request head in size, the open
// connections in number, each connection in time; every answer closes its connection.
class MetricsEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsEndpoint)

public:
    using Body = std::function<QByteArray()>;

    static constexpr qsizetype MaxRequestHeadBytes = 8 * 1024;
    static constexpr int MaxOpenConnections = 16;
    static constexpr int ConnectionDeadlineMs = 5000;

    explicit MetricsEndpoint(Body body, QObject *parent = nullptr);
    ~MetricsEndpoint() override;

    // Starts listening as the settings say. Empty text when listening (or when LISTEN is
    // empty and the endpoint stays off), else the message saying why it does not serve.
    QString Start(const ServiceSettings &settings);
    bool IsListening() const;
    quint16 Port() const;

private:
    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head);
    static void respond(QTcpSocket *socket, int status, const QByteArray &reason,
                        const QByteArray &contentType, const QByteArray &body,
                        const QByteArray &extraHeaders = {});
    bool authorized(const QByteArray &head) const;

    Body m_body;
    QTcpServer *m_server = nullptr;
    QByteArray m_token; // empty: no token asked for
    int m_open = 0;
};
