// The endpoint over TLS and with basic authentication from the exporters' web configuration
// file, with certificates made by openssl and bcrypt hashes made by the system's crypt.

#include "config/servicesettings.h"
#include "httpget.h"
#include "metricscertificates.h"
#include "service/metricsauth.h"
#include "service/metricsendpoint.h"
#include "service/metricswebconfig.h"

#include <QEventLoop>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <crypt.h>
#include <gtest/gtest.h>

namespace {

// Cost 4 is the lowest bcrypt allows, which keeps both the hashing and the later checks quick.
// With no random bytes passed in, crypt_gensalt_rn draws them from the system, so two calls with
// one password give different hashes. An empty result means that no salt could be made.
QByteArray bcryptHash(const QByteArray &password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // Zeroed because crypt_r expects its work area to be cleared before the first use.
    crypt_data data{};
    if (!crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt))
        return {};
    // The pointer returned by crypt_r leads into data, so the hash is copied before data goes out
    // of scope.
    return QByteArray(crypt_r(password.constData(), salt, &data));
}

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper and marks the
// test as failed; the caller goes on. The bytes are flushed when file closes at the end of the
// function, so a reader sees them all once the call has returned.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One HTTPS exchange trusting the test CA (and showing a client certificate when given).
HttpAnswer httpsExchange(quint16 port, const QByteArray &request, const MetricsCertificates &certs,
                         const QString &clientName = {})
{
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list, so a server certificate has to lead to the test CA.
    tls.setCaCertificates(QSslCertificate::fromPath(certs.path("ca.crt")));
    if (!clientName.isEmpty()) {
        // first() needs at least one certificate in the file, so clientName must be one that
        // MetricsCertificates has made.
        tls.setLocalCertificate(QSslCertificate::fromPath(certs.path(clientName + ".crt")).first());
        QFile key(certs.path(clientName + ".key"));
        (void)key.open(QIODevice::ReadOnly);
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    }
    socket.setSslConfiguration(tls);
    QByteArray received;
    QEventLoop loop;
    // The request is written only after the handshake; if that fails, nothing is sent and received
    // stays empty.
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { socket.write(request); });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] { received += socket.readAll(); });
    // The normal end of the exchange is the server closing the connection after its answer. A
    // server that kept it open would hold the loop until the 10 s timer fires.
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    HttpAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a complete head the default answer goes back; the tests read its status 0 as "no
    // HTTP answer".
    if (end < 0)
        return answer;
    answer.head = received.left(end);
    answer.body = received.mid(end + 4);
    // In "HTTP/1.1 200 OK" nine characters stand before the code, so mid(9, 3) takes "200".
    answer.status = answer.head.mid(9, 3).toInt();
    return answer;
}

// Ends with a single line break, so the caller adds the blank line that closes the request's
// headers.
QByteArray basic(const char *user, const char *password)
{
    return "Authorization: Basic " + (QByteArray(user) + ':' + password).toBase64() + "\r\n";
}

class MetricsTlsTest : public ::testing::Test
{
protected:
    // The certificates are made once for every test of the suite.
    static void SetUpTestSuite()
    {
        shared = new MetricsCertificates;
        // make() gives an empty text on success and otherwise the reason, which SetUp shows when
        // it skips the tests.
        made = shared->make();
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override
    {
        if (!made.isEmpty())
            GTEST_SKIP() << made.toStdString();
    }
    // A web configuration with the server certificate and one user, prometheus/s3cret.
    QString webConfig(const QByteArray &extra = {}, const char *certificate = "server")
    {
        // The name is fixed, so a second call within one test overwrites the file of the first.
        const QString path = folder.filePath(QStringLiteral("web.yml"));
        // The extra text lands between key_file and basic_auth_users. To stay inside
        // tls_server_config its lines need two spaces of indentation, and the last must end with a
        // line break.
        writeFile(path, QByteArray("# made by the test\ntls_server_config:\n  cert_file: ")
                            + certs.path(QString::fromLatin1(certificate) + ".crt").toUtf8()
                            + "\n  key_file: '"
                            + certs.path(QString::fromLatin1(certificate) + ".key").toUtf8() + "'\n"
                            + extra + "basic_auth_users:\n  prometheus: " + bcryptHash("s3cret")
                            + "\n");
        return path;
    }
    // Remote binds are allowed throughout, so whether one is served depends on the web file and
    // the token a test passes.
    ServiceSettings settings(const QString &listen, const QString &web, const QString &token = {})
    {
        ServiceSettings s;
        s.metricsListen = listen;
        s.metricsAllowRemote = true;
        s.metricsWebConfig = web;
        s.metricsToken = token;
        return s;
    }
    static inline MetricsCertificates *shared = nullptr;
    static inline QString made;
    // Bound when each test's fixture is built, which comes after SetUpTestSuite has set shared.
    const MetricsCertificates &certs = *shared;
    QTemporaryDir folder;
    QStringList logged;
    // Declared last and so destroyed first, while the folder it reads from and the list its log
    // function writes to still exist.
    MetricsEndpoint endpoint{[] { return QByteArray("qorvinmon_servers 3\n"); }};
};

TEST_F(MetricsTlsTest, ServesOverTlsToTheRightPasswordOnly)
{
    endpoint.setLog([this](const QString &line) { logged << line; });
    // Port 0 lets the system pick a free port; endpoint.port() then tells which one.
    ASSERT_EQ(endpoint.start(settings(QStringLiteral("127.0.0.1:0"), webConfig())), QString());
    EXPECT_TRUE(endpoint.usesTls());
    const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    struct Case
    {
        const char *name;
        QByteArray headers;
        int status;
    };
    // The wrong password is the right one plus a character, so a comparison of the beginning alone
    // would show up. The right password comes twice to cover both the first check and the repeated
    // one.
    const Case cases[] = {
        {"right password", basic("prometheus", "s3cret"), 200},
        {"again, remembered", basic("prometheus", "s3cret"), 200},
        {"wrong password", basic("prometheus", "s3cret!"), 401},
        {"unknown user", basic("grafana", "s3cret"), 401},
        {"no credentials", {}, 401},
        {"a bearer instead", "Authorization: Bearer s3cret\r\n", 401},
        {"garbage", "Authorization: Basic ***\r\n", 401},
    };
    for (const Case &c : cases) {
        const HttpAnswer answer = httpsExchange(endpoint.port(), get + c.headers + "\r\n", certs);
        EXPECT_EQ(answer.status, c.status) << c.name;
        if (c.status == 401) {
            EXPECT_TRUE(answer.head.contains("WWW-Authenticate: Basic")) << c.name;
        }
    }
    // Plain HTTP to the TLS port gets no answer: the handshake fails and the connection closes.
    const HttpAnswer plain =
        HttpExchange(endpoint.port(), get + basic("prometheus", "s3cret") + "\r\n");
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endpoint.openConnections() == 0; }, 5000));
    // Neither refused credentials nor a failed handshake may write a log line.
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(MetricsTlsTest, RefusesAnUnusableCertificateAtStart)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        const char *messagePart;
    };
    // An empty text selects the expired certificate through webConfig; the other texts are written
    // as they stand. The expected parts name the place of the error: "cipher" is on the fourth
    // line of its text, hence "第 4 行".
    const Case cases[] = {
        {"expired", {}, "已于 2020-01-02"},
        {"missing key", "tls_server_config:\n  cert_file: server.crt\n", "key_file"},
        {"unknown key", "tls_server_config:\n  cert_file: a\n  key_file: b\n  cipher: x\n",
         "第 4 行的“cipher”"},
        {"not key: value", "tls_server_config\n", "第 1 行"},
        {"no such file", "tls_server_config:\n  cert_file: none.crt\n  key_file: none.key\n",
         "none.crt"},
    };
    for (const Case &c : cases) {
        QString path;
        if (c.text.isEmpty()) {
            path = webConfig({}, "expired");
        } else {
            path = folder.filePath(QStringLiteral("bad.yml"));
            writeFile(path, c.text);
        }
        // A new endpoint for each case, so no earlier refusal can affect the next.
        MetricsEndpoint refused([] { return QByteArray(); });
        const QString message = refused.start(settings(QStringLiteral("127.0.0.1:0"), path));
        EXPECT_TRUE(message.startsWith(QStringLiteral("指标服务未启动："))) << c.name;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart)))
            << c.name << ": " << message.toStdString();
        EXPECT_FALSE(refused.isListening()) << c.name;
    }
}

TEST_F(MetricsTlsTest, ARemoteBindNeedsTlsWithUsersOrAToken)
{
    const QString users = folder.filePath(QStringLiteral("users.yml"));
    writeFile(users, "basic_auth_users:\n  prometheus: " + bcryptHash("s3cret") + "\n");
    const QString tlsOnly = folder.filePath(QStringLiteral("tls.yml"));
    writeFile(tlsOnly, "tls_server_config:\n  cert_file: " + certs.path("server.crt").toUtf8()
                           + "\n  key_file: " + certs.path("server.key").toUtf8() + "\n");
    const QString token = QStringLiteral("0123456789abcdef-token");
    struct Case
    {
        const char *name;
        QString web;
        QString token;
        bool serves;
        int warnings;
    };
    // A token alone serves over plain HTTP at the price of one warning. Users in the file demand
    // TLS, and adding a token does not lift that. TLS by itself lets nobody in and is refused too.
    const Case cases[] = {
        {"tls and users", webConfig(), {}, true, 0},
        {"tls and token", tlsOnly, token, true, 0},
        {"token over plain http", {}, token, true, 1},
        {"tls without users or token", tlsOnly, {}, false, 0},
        {"users over plain http", users, {}, false, 0},
        {"users over plain http with a token", users, token, false, 0},
        {"nothing", {}, {}, false, 0},
    };
    for (const Case &c : cases) {
        QStringList lines;
        MetricsEndpoint remote([] { return QByteArray(); });
        remote.setLog([&](const QString &line) { lines << line; });
        const QString message = remote.start(settings(QStringLiteral("0.0.0.0:0"), c.web, c.token));
        EXPECT_EQ(message.isEmpty(), c.serves) << c.name << ": " << message.toStdString();
        // A refusal comes back as the message and is not logged, so the refused cases expect no
        // lines.
        EXPECT_EQ(lines.size(), c.warnings) << c.name;
    }
}

TEST_F(MetricsTlsTest, ReadsTheFileAgainWhenItChanges)
{
    endpoint.setLog([this](const QString &line) { logged << line; });
    const QString path = webConfig();
    ASSERT_EQ(endpoint.start(settings(QStringLiteral("127.0.0.1:0"), path)), QString());
    const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    ASSERT_EQ(
        httpsExchange(endpoint.port(), get + basic("prometheus", "s3cret") + "\r\n", certs).status,
        200);
    // A new password, written as editors do: a new file renamed over the old one.
    const QString next = folder.filePath(QStringLiteral("web.yml.new"));
    QFile::copy(path, next);
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // Cuts from the user's line to the end, keeping the TLS part and the basic_auth_users heading
    // for the new hash to follow.
    text.truncate(text.indexOf("  prometheus: "));
    writeFile(next, text + "  prometheus: " + bcryptHash("n3w") + "\n");
    // QFile::rename does not replace an existing file, so the old one goes first and the path is
    // missing for a moment.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(next, path));
    // Works as a signal only because start() and the first request log nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 5000));
    EXPECT_TRUE(logged.last().contains(QStringLiteral("已重新读取")))
        << logged.last().toStdString();
    // The old password was accepted before the change, so this also shows that an earlier success
    // does not outlast the reload.
    EXPECT_EQ(
        httpsExchange(endpoint.port(), get + basic("prometheus", "s3cret") + "\r\n", certs).status,
        401);
    EXPECT_EQ(
        httpsExchange(endpoint.port(), get + basic("prometheus", "n3w") + "\r\n", certs).status,
        200);
    // A broken file is reported and the last good settings stay.
    writeFile(path, "tls_server_config:\n  cert_file\n");
    // The first line came from the good reload, so the second belongs to the broken file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged.size() >= 2; }, 5000));
    EXPECT_TRUE(logged.last().contains(QStringLiteral("仍用原来的")))
        << logged.last().toStdString();
    EXPECT_EQ(
        httpsExchange(endpoint.port(), get + basic("prometheus", "n3w") + "\r\n", certs).status,
        200);
}

TEST_F(MetricsTlsTest, ARequiredClientCertificateIsChecked)
{
    const QString path = webConfig("  client_ca_file: " + certs.path("ca.crt").toUtf8()
                                   + "\n  client_auth_type: RequireAndVerifyClientCert\n");
    ASSERT_EQ(endpoint.start(settings(QStringLiteral("0.0.0.0:0"), path)), QString());
    const QByteArray request =
        "GET /metrics HTTP/1.1\r\nHost: x\r\n" + basic("prometheus", "s3cret") + "\r\n";
    // The password is right, yet no HTTP answer comes, not even a 401: the certificate is demanded
    // by TLS, ahead of the credentials.
    EXPECT_EQ(httpsExchange(endpoint.port(), request, certs).status, 0) << "no client certificate";
    EXPECT_EQ(httpsExchange(endpoint.port(), request, certs, QStringLiteral("client")).status, 200);
}

TEST(MetricsBcryptTest, MatchesOnlyTheHashedPassword)
{
    const QByteArray hash = bcryptHash("s3cret");
    // The checks below mean nothing without a real hash, so an empty one ends the test here.
    ASSERT_TRUE(hash.startsWith("$2b$04$")) << hash.toStdString();
    EXPECT_TRUE(BcryptMatches("s3cret", hash));
    EXPECT_FALSE(BcryptMatches("s3cre", hash));
    EXPECT_FALSE(BcryptMatches("", hash));
    EXPECT_FALSE(BcryptMatches("s3cret", "s3cret")) << "a plain text is no hash";
    EXPECT_FALSE(BcryptMatches("s3cret", QByteArray(crypt("s3cret", "$6$salt$")))) << "only bcrypt";
}

// Checks wait for one worker: guesses beyond the waiting ones are refused unchecked, and a
// password once found right is let in at once however many guesses wait.
TEST(MetricsAuthTest, AFloodOfGuessesNeitherQueuesNorDelaysAKnownPassword)
{
    MetricsAuth auth;
    auth.setUsers({{QStringLiteral("prometheus"), bcryptHash("s3cret")}});
    const auto basicValue = [](const QByteArray &credentials) {
        return "Basic " + credentials.toBase64();
    };
    int verdicts = 0;
    bool right = false;
    auth.check(basicValue("prometheus:s3cret"), [&](bool allowed) {
        right = allowed;
        ++verdicts;
    });
    // The first check is answered through the event loop. It must finish before the flood, since
    // only a password already found right is let in at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return verdicts == 1; }, 5000));
    EXPECT_TRUE(right);
    int atOnce = 0;
    // Outlives the loop: the guesses that wait are answered after it.
    std::array<bool, 20> answered{};
    for (int i = 0; i < 20; ++i) {
        auth.check(basicValue("prometheus:guess" + QByteArray::number(i)),
                   [&answered, &verdicts, i](bool allowed) {
                       EXPECT_FALSE(allowed) << i;
                       answered[size_t(i)] = true;
                       ++verdicts;
                   });
        // Reads the flag straight after check() returns, so it counts only the guesses answered
        // within the call.
        atOnce += answered[size_t(i)] ? 1 : 0;
    }
    // 20 guesses less the 8 that wait leave 12 refused at once. The loop above runs no events in
    // between.
    EXPECT_EQ(atOnce, 12) << "eight guesses wait for the worker";
    bool knownAtOnce = false;
    // Asked while guesses still wait; the result is read with no events run, so a queued check
    // would leave it false.
    auth.check(basicValue("prometheus:s3cret"), [&](bool allowed) { knownAtOnce = allowed; });
    EXPECT_TRUE(knownAtOnce);
    // One verdict from the first check and 20 from the guesses; the known password's callback does
    // not count. Waiting for them all also keeps the callbacks from outliving the locals they
    // refer to.
    EXPECT_TRUE(QTest::qWaitFor([&] { return verdicts == 21; }, 10000));
}

} // namespace
