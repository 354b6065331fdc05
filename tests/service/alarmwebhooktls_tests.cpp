// The alarm webhook over https against a loopback TLS receiver: the receiver's certificate
// is checked against the URL's host name (the name is looked up by the webhook itself), and
// a certificate nobody vouches for makes a failed attempt.

#include "loglines.h"
#include "metricscertificates.h"
#include "service/alarmwebhook.h"
#include "table/clock.h"

#include <QFile>
#include <QMutex>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers every request with 200 over TLS, with the certificate given; keeps the bodies.
class TlsReceiver final : public QObject
{
public:
    TlsReceiver(const MetricsCertificates &certs, const char *name)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(
            QSslCertificate::fromPath(certs.path(QString::fromLatin1(name) + ".crt")).value(0));
        QFile key(certs.path(QString::fromLatin1(name) + ".key"));
        (void)key.open(QIODevice::ReadOnly);
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                socket->setParent(this);
                connect(socket, &QSslSocket::readyRead, this, [this, socket] {
                    m_data += socket->readAll();
                    const qsizetype end = m_data.indexOf("\r\n\r\n");
                    if (end < 0 || !m_data.contains('}'))
                        return;
                    bodies << m_data.mid(end + 4);
                    m_data.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> bodies;

private:
    QSslServer m_server;
    QByteArray m_data;
};

AlarmEvent alarm()
{
    RowOutcome o;
    o.serverId = 4;
    o.name = QStringLiteral("web");
    o.time = QDateTime::currentDateTimeUtc();
    return {AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Socket, o};
}

class AlarmWebhookTlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        certs = new MetricsCertificates;
        made = certs->make();
    }
    static void TearDownTestSuite()
    {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override
    {
        if (!made.isEmpty())
            GTEST_SKIP() << made.toStdString();
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS in this Qt";
        m_saved = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    // The system's trust plus the test CA, as an administrator adds a company CA.
    static void trustTestCa()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(certs->path("ca.crt")));
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    static AlarmWebhook::Timing quick()
    {
        AlarmWebhook::Timing timing;
        timing.retryDelayMs = 1;
        timing.maxRetryDelayMs = 8;
        return timing;
    }

    static inline MetricsCertificates *certs = nullptr;
    static inline QString made;
    QSslConfiguration m_saved;
};

TEST_F(AlarmWebhookTlsTest, DeliversToAReceiverWhoseCertificateNamesTheHost)
{
    trustTestCa();
    TlsReceiver receiver(*certs, "server");
    LogLines log;
    AlarmWebhook webhook(log.sink(), quick(), Clock::system());
    ASSERT_EQ(webhook.Start(QStringLiteral("https://localhost:%1/hook").arg(receiver.port())),
              QString());
    webhook.Post(alarm());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() == 1; }, 10000))
        << log.lines.value(0).toStdString();
    EXPECT_TRUE(receiver.bodies[0].contains("\"event\":\"alarm\""));
    QTest::qWait(20);
    EXPECT_EQ(log.count(), 0) << log.lines.value(0).toStdString();
}

TEST_F(AlarmWebhookTlsTest, ACertificateNobodyVouchesForIsAFailedAttempt)
{
    struct Case
    {
        const char *name;
        const char *certificate;
        bool trustCa;
    };
    for (const Case c : {Case{"unknown CA", "server", false}, Case{"expired", "expired", true}}) {
        SCOPED_TRACE(c.name);
        QSslConfiguration::setDefaultConfiguration(m_saved);
        if (c.trustCa)
            trustTestCa();
        TlsReceiver receiver(*certs, c.certificate);
        LogLines log;
        AlarmWebhook webhook(log.sink(), quick(), Clock::system());
        ASSERT_EQ(webhook.Start(QStringLiteral("https://localhost:%1/hook").arg(receiver.port())),
                  QString());
        webhook.Post(alarm());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
        EXPECT_TRUE(receiver.bodies.isEmpty()) << "nothing sent before the certificate is good";
    }
}

} // namespace
