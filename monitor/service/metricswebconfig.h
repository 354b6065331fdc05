#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSslConfiguration>
#include <QString>
#include <map>
#include <optional>

// The web configuration file that Prometheus exporters share, as far as this endpoint
// uses it:
//
//   tls_server_config:
//     cert_file: server.crt          # PEM, the server's certificate (and its chain)
//     key_file: server.key           # PEM, its private key (RSA or EC)
//     client_ca_file: clients.crt    # optional: CAs of client certificates
//     client_auth_type: RequireAndVerifyClientCert  # or NoClientCert (default),
//                                    # RequestClientCert
//     min_version: TLS12             # or TLS13
//   basic_auth_users:
//     prometheus: $2y$10$...         # bcrypt hashes
//
// The file is read as this small subset of YAML (block mappings of plain, single- or
// double-quoted scalars, comments); anything else is refused with the line that holds it.
// Relative paths are relative to the file's folder.
struct MetricsWebConfig
{
    enum class ClientAuth { None, Request, RequireAndVerify };

    QString certFile, keyFile, clientCaFile;
    ClientAuth clientAuth = ClientAuth::None;
    bool tls13Only = false;
    std::map<QString, QByteArray> users; // user -> bcrypt hash

    bool tls() const { return !certFile.isEmpty(); }
    bool verifiesClients() const { return clientAuth == ClientAuth::RequireAndVerify; }
};

// The file's settings, or nullopt with error saying what is wrong and where.
std::optional<MetricsWebConfig> ReadMetricsWebConfig(const QString &path, QString &error);

// The TLS settings of a configuration with TLS: certificate, key, client CAs. Empty text
// when usable at `now`, else why not (unreadable files, a key that does not match, a
// certificate expired or not yet valid).
QString MakeTlsConfiguration(const MetricsWebConfig &config, const QDateTime &now,
                             QSslConfiguration &tls);

// Whether password is the one the bcrypt hash was made from (the system's crypt).
bool BcryptMatches(const QByteArray &password, const QByteArray &hash);
