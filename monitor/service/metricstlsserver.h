#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>

// A TCP server that hands out every connection as soon as it is accepted, as a TLS
// socket whose server handshake has begun when TLS is set, else as a plain socket. Unlike
// Qt's TLS server, which holds connections back until their handshake is done, this lets
// the endpoint's deadlines and connection caps cover the handshake too.
class MetricsTlsServer final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsTlsServer)

public:
    using QTcpServer::QTcpServer;

    // TLS for the connections accepted from now on; nullopt: plain HTTP.
    void setTls(const std::optional<QSslConfiguration> &tls) { m_tls = tls; }
    bool usesTls() const { return m_tls.has_value(); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    std::optional<QSslConfiguration> m_tls;
};
