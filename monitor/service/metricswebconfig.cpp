/*
 * Reads the web configuration file into a MetricsWebConfig, builds Qt's TLS settings from one, and
 * checks a password against a bcrypt hash. readLines first turns the bytes into flat YamlLine
 * entries; ReadMetricsWebConfig then walks them in order, remembering the current section and
 * passing TLS keys to setTlsKey. Certificates and keys are opened only in MakeTlsConfiguration, so
 * a file that reads without error can still fail there.
 */
#include "service/metricswebconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace {

// One entry of the file, with its nesting kept only as indent. number counts from 1, for error
// messages; value is empty both for "key:" and for an empty quoted string.
struct YamlLine
{
    int number = 0;
    int indent = 0;
    QString key;
    QString value;
};

// A plain, 'single' or "double" quoted scalar without its quotes and trailing comment.
std::optional<QString> scalar(QString text)
{
    text = text.trimmed();
    // Nothing is unescaped inside quotes and the next matching quote ends the text, so 'it''s' is
    // refused: 's' is left over where only a comment may follow.
    if (text.startsWith(u'\'') || text.startsWith(u'"')) {
        const QChar quote = text[0];
        const qsizetype end = text.indexOf(quote, 1);
        if (end < 0)
            return std::nullopt;
        const QString rest = text.mid(end + 1).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(u'#'))
            return std::nullopt;
        return text.mid(1, end - 1);
    }
    // A # starts a comment only after a space: "server.crt # main" gives server.crt, while a#b
    // stays whole.
    if (const qsizetype comment = text.indexOf(QLatin1String(" #")); comment >= 0)
        text.truncate(comment);
    return text.trimmed();
}

// "key: value" lines with their indentation; false with error at the first other line.
bool readLines(const QByteArray &bytes, std::vector<YamlLine> &lines, QString &error)
{
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString line = QString::fromUtf8(raw[i]).remove(u'\r');
        const QString content = line.trimmed();
        if (content.isEmpty() || content.startsWith(u'#') || content == QLatin1String("---"))
            continue;
        YamlLine parsed;
        parsed.number = int(i + 1);
        while (parsed.indent < line.size() && line[parsed.indent] == u' ')
            ++parsed.indent;
        // The first colon splits the line, so later ones belong to the value. It needs a key
        // before it and a space or the end of the line after it: "cert_file:" passes with an empty
        // value, "cert_file:a.crt" is refused.
        const qsizetype colon = content.indexOf(u':');
        const auto value = colon > 0 ? scalar(content.mid(colon + 1)) : std::nullopt;
        if (colon <= 0 || line.contains(u'\t') || !value
            || (colon + 1 < content.size() && content[colon + 1] != u' ')) {
            error = QCoreApplication::translate("MetricsEndpoint", "第 %1 行不是“键: 值”")
                        .arg(parsed.number);
            return false;
        }
        parsed.key = content.left(colon).trimmed();
        parsed.value = *value;
        lines.push_back(parsed);
    }
    return true;
}

// Applies one key of tls_server_config. False, for an unknown key or an unlisted client_auth_type
// or min_version, makes the caller refuse the whole file, which also drops what was already stored
// in config.
bool setTlsKey(MetricsWebConfig &config, const YamlLine &line, const QDir &folder)
{
    // An absolute value keeps its place; with the file in /etc/mon, ../tls/a.crt becomes
    // /etc/tls/a.crt.
    const auto path = [&] { return QDir::cleanPath(folder.absoluteFilePath(line.value)); };
    if (line.key == QLatin1String("cert_file"))
        config.certFile = path();
    else if (line.key == QLatin1String("key_file"))
        config.keyFile = path();
    else if (line.key == QLatin1String("client_ca_file"))
        config.clientCaFile = path();
    else if (line.key == QLatin1String("min_version"))
        config.tls13Only = line.value == QLatin1String("TLS13");
    else if (line.key != QLatin1String("client_auth_type"))
        return false;
    // RequireAnyClientCert and VerifyClientCertIfGiven are not offered: the first takes
    // any certificate as proof, the second cannot be built on Qt's peer verify modes.
    static const std::pair<const char *, MetricsWebConfig::ClientAuth> auths[] = {
        {"NoClientCert", MetricsWebConfig::ClientAuth::None},
        {"RequestClientCert", MetricsWebConfig::ClientAuth::Request},
        {"RequireAndVerifyClientCert", MetricsWebConfig::ClientAuth::RequireAndVerify}};
    if (line.key == QLatin1String("client_auth_type")) {
        for (const auto &[name, auth] : auths)
            if (line.value == QLatin1String(name)) {
                config.clientAuth = auth;
                return true;
            }
        return false;
    }
    if (line.key == QLatin1String("min_version"))
        return line.value == QLatin1String("TLS12") || line.value == QLatin1String("TLS13");
    return true;
}

// FixedString keeps characters such as * or [ in a path from acting as wildcards. An unreadable
// file gives an empty list, like one without certificates.
QList<QSslCertificate> certificatesIn(const QString &path)
{
    return QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

} // namespace

std::optional<MetricsWebConfig> ReadMetricsWebConfig(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        error = QCoreApplication::translate("MetricsEndpoint", "无法读取 %1").arg(path);
        return std::nullopt;
    }
    std::vector<YamlLine> lines;
    if (!readLines(file.readAll(), lines, error)) {
        error = QCoreApplication::translate("MetricsEndpoint", "%1：%2").arg(path, error);
        return std::nullopt;
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    MetricsWebConfig config;
    QString section;
    for (const YamlLine &line : lines) {
        bool known = false;
        // Any indentation counts as inside the latest section, whatever its depth. An indented
        // line before the first section finds section empty and is refused.
        if (line.indent == 0) {
            section = line.key;
            known = line.value.isEmpty()
                    && (section == QLatin1String("tls_server_config")
                        || section == QLatin1String("basic_auth_users"));
        } else if (section == QLatin1String("tls_server_config")) {
            known = setTlsKey(config, line, folder);
        } else if (section == QLatin1String("basic_auth_users")) {
            known = !line.value.isEmpty();
            config.users[line.key] = line.value.toUtf8();
        }
        if (!known) {
            error = QCoreApplication::translate("MetricsEndpoint", "%1：第 %2 行的“%3”不认识")
                        .arg(path)
                        .arg(line.number)
                        .arg(line.key);
            return std::nullopt;
        }
    }
    // Both or neither: cert_file alone gives true != false and is refused; with neither, false !=
    // false lets the file pass with TLS off.
    if (config.tls() != !config.keyFile.isEmpty()) {
        error = QCoreApplication::translate("MetricsEndpoint",
                                            "%1：tls_server_config 需要 cert_file 和 key_file")
                    .arg(path);
        return std::nullopt;
    }
    return config;
}

// tls is assigned before the client CA file is read, so it can be changed even when an error comes
// back; use it only when the returned text is empty.
QString MakeTlsConfiguration(const MetricsWebConfig &config, const QDateTime &now,
                             QSslConfiguration &tls)
{
    const QList<QSslCertificate> chain = certificatesIn(config.certFile);
    if (chain.isEmpty())
        return QCoreApplication::translate("MetricsEndpoint", "证书文件 %1 中没有 PEM 证书")
            .arg(config.certFile);
    const QSslCertificate &certificate = chain.first();
    if (certificate.expiryDate() < now)
        return QCoreApplication::translate("MetricsEndpoint", "证书 %1 已于 %2 过期")
            .arg(config.certFile, certificate.expiryDate().toUTC().toString(Qt::ISODate));
    if (certificate.effectiveDate() > now)
        return QCoreApplication::translate("MetricsEndpoint", "证书 %1 要到 %2 才生效")
            .arg(config.certFile, certificate.effectiveDate().toUTC().toString(Qt::ISODate));
    QFile keyFile(config.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("MetricsEndpoint", "无法读取私钥文件 %1")
            .arg(config.keyFile);
    const QByteArray keyBytes = keyFile.readAll();
    // QSslKey must be told the algorithm and comes out null when the key is of another kind, so
    // RSA is tried first, then EC.
    QSslKey key(keyBytes, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec);
    if (key.isNull())
        return QCoreApplication::translate("MetricsEndpoint",
                                           "私钥文件 %1 不是 PEM 格式的 RSA 或 EC 私钥")
            .arg(config.keyFile);
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(config.tls13Only ? QSsl::TlsV1_3OrLater : QSsl::TlsV1_2OrLater);
    if (!config.clientCaFile.isEmpty()) {
        const QList<QSslCertificate> authorities = certificatesIn(config.clientCaFile);
        if (authorities.isEmpty())
            return QCoreApplication::translate("MetricsEndpoint",
                                               "客户端 CA 文件 %1 中没有 PEM 证书")
                .arg(config.clientCaFile);
        tls.setCaCertificates(authorities);
    }
    using Auth = MetricsWebConfig::ClientAuth;
    // QueryPeer asks for a certificate but lets a client go without one; VerifyNone does not ask
    // at all.
    tls.setPeerVerifyMode(config.clientAuth == Auth::RequireAndVerify ? QSslSocket::VerifyPeer
                          : config.clientAuth == Auth::None           ? QSslSocket::VerifyNone
                                                                      : QSslSocket::QueryPeer);
    return {};
}

bool BcryptMatches(const QByteArray &password, const QByteArray &hash)
{
    if (!hash.startsWith("$2"))
        return false; // only bcrypt, as the file format asks
    // crypt_r works in this caller's structure instead of static storage, so concurrent calls do
    // not mix. It must be zeroed before its first use.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    // The stored hash doubles as the setting: its prefix, cost and salt steer the computation, so
    // the right password reproduces the whole string. Failure shows as null or a leading *.
    const char *computed = crypt_r(password.constData(), hash.constData(), data.get());
    if (!computed || computed[0] == '*')
        return false;
    const size_t length = std::strlen(computed);
    if (length != size_t(hash.size()))
        return false;
    // Gathers the differing bits of all bytes instead of stopping at the first mismatch, so the
    // time taken does not tell how much matched. The equal lengths keep the index within both
    // strings.
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(computed[i] ^ hash[qsizetype(i)]);
    return difference == 0;
}
