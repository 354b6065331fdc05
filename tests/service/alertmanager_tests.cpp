#include "httpget.h"
#include "residentsize.h"
#include "service/alertmanagerclient.h"
#include "webhookreceiver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString AlertmanagerProgram = QStringLiteral("/usr/bin/prometheus-alertmanager");

// The real Alertmanager on a loopback port of its own, with a receiver that sends nothing.
class RealAlertmanager
{
public:
    RealAlertmanager()
    {
        QTcpServer free;
        free.listen(QHostAddress::LocalHost, 0);
        m_port = free.serverPort();
        free.close();
        const QString config = m_dir.filePath(QStringLiteral("alertmanager.yml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(
            "route:\n  receiver: nowhere\n  group_wait: 1s\nreceivers:\n  - name: nowhere\n");
        file.close();
        m_process.setProgram(AlertmanagerProgram);
        m_process.setArguments(
            {QStringLiteral("--config.file=") + config,
             QStringLiteral("--storage.path=") + m_dir.filePath(QStringLiteral("data")),
             QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
             QStringLiteral("--cluster.listen-address="), QStringLiteral("--log.level=warn")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted();
    }
    ~RealAlertmanager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool ready()
    {
        return QTest::qWaitFor(
            [&] {
                return m_process.state() == QProcess::Running
                       && get(QStringLiteral("/-/ready")).status == 200;
            },
            20000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    HttpAnswer get(const QString &path) const
    {
        return HttpExchange(m_port,
                            "GET " + path.toLatin1() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // The alerts Alertmanager lists now.
    QJsonArray alerts() const
    {
        return QJsonDocument::fromJson(get(QStringLiteral("/api/v2/alerts")).body).array();
    }
    // The listed alert of a server, empty when there is none.
    QJsonObject alertOf(int serverId) const
    {
        for (const QJsonValue &alert : alerts()) {
            const QJsonObject labels = alert[u"labels"].toObject();
            if (labels[u"server_id"].toString() == QString::number(serverId))
                return alert.toObject();
        }
        return {};
    }
    int silence(const QString &label, const QString &value) const
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QJsonObject matcher{{QStringLiteral("name"), label},
                                  {QStringLiteral("value"), value},
                                  {QStringLiteral("isRegex"), false},
                                  {QStringLiteral("isEqual"), true}};
        const QByteArray body =
            QJsonDocument(
                QJsonObject{{QStringLiteral("matchers"), QJsonArray{matcher}},
                            {QStringLiteral("startsAt"), now.toString(Qt::ISODate)},
                            {QStringLiteral("endsAt"), now.addSecs(3600).toString(Qt::ISODate)},
                            {QStringLiteral("createdBy"), QStringLiteral("test")},
                            {QStringLiteral("comment"), QStringLiteral("maintenance")}})
                .toJson(QJsonDocument::Compact);
        return HttpExchange(m_port, "POST /api/v2/silences HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: application/json\r\nContent-Length: "
                                        + QByteArray::number(body.size()) + "\r\n\r\n" + body)
            .status;
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
};

AlarmEvent serverEvent(AlarmEvent::Kind kind, int serverId)
{
    RowOutcome o;
    o.serverId = serverId;
    o.name = QStringLiteral("数据库%1").arg(serverId);
    o.address = QStringLiteral("10.1.2.%1").arg(serverId);
    o.port = 5432;
    o.time = QDateTime::currentDateTimeUtc();
    o.socket = SocketOutcome::Error;
    o.socketText = QStringLiteral("Connection refused");
    return {kind, AlarmEvent::Probe::Socket, o};
}

class AlertmanagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(AlertmanagerProgram))
            GTEST_SKIP() << "no " << AlertmanagerProgram.toStdString();
        ASSERT_TRUE(alertmanager.ready()) << "Alertmanager did not start";
        ASSERT_EQ(client.Start(alertmanager.url()), QString());
        client.setInstance(QStringLiteral("monitor-a"));
    }
    // Posts and waits for Alertmanager's answer.
    void post(const AlarmEvent &event)
    {
        QSignalSpy answers(&client, &AlertmanagerClient::answered);
        client.Post(event);
        ASSERT_TRUE(answers.wait(10000));
        EXPECT_EQ(answers.first().first().toInt(), 200);
    }

    RealAlertmanager alertmanager;
    QStringList logged;
    AlertmanagerClient client{[this](const QString &line) { logged << line; }};
};

TEST_F(AlertmanagerTest, AnOutageIsAnActiveAlertAndItsRecoveryResolvesIt)
{
    post(serverEvent(AlarmEvent::Kind::Alarm, 7));
    const QJsonObject alert = alertmanager.alertOf(7);
    ASSERT_FALSE(alert.isEmpty()) << QJsonDocument(alertmanager.alerts()).toJson().toStdString();
    EXPECT_EQ(alert[u"status"][u"state"].toString(), QStringLiteral("active"));
    const QJsonObject labels = alert[u"labels"].toObject();
    EXPECT_EQ(labels[u"alertname"].toString(), QStringLiteral("QorvinmonServerFailing"));
    EXPECT_EQ(labels[u"server_name"].toString(), QStringLiteral("数据库7"));
    EXPECT_EQ(labels[u"address"].toString(), QStringLiteral("10.1.2.7"));
    EXPECT_EQ(labels[u"port"].toString(), QStringLiteral("5432"));
    EXPECT_EQ(labels[u"probe"].toString(), QStringLiteral("socket"));
    EXPECT_EQ(labels[u"instance"].toString(), QStringLiteral("monitor-a"));
    EXPECT_EQ(alert[u"annotations"][u"summary"].toString(), QStringLiteral("Connection refused"));
    EXPECT_EQ(client.FiringCount(), 1);

    // Sent again while firing: still one alert, its start unchanged.
    QSignalSpy answers(&client, &AlertmanagerClient::answered);
    client.ResendFiring();
    ASSERT_TRUE(answers.wait(10000));
    EXPECT_EQ(alertmanager.alertOf(7)[u"startsAt"], alert[u"startsAt"]);
    EXPECT_EQ(alertmanager.alerts().size(), 1);

    post(serverEvent(AlarmEvent::Kind::Recovery, 7));
    EXPECT_TRUE(alertmanager.alertOf(7).isEmpty()) << "resolved alerts are not listed";
    EXPECT_EQ(client.FiringCount(), 0);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(AlertmanagerTest, ASilenceCreatedInAlertmanagerSilencesTheAlertThere)
{
    ASSERT_EQ(alertmanager.silence(QStringLiteral("server_id"), QStringLiteral("9")), 200);
    post(serverEvent(AlarmEvent::Kind::Alarm, 9));
    post(serverEvent(AlarmEvent::Kind::Alarm, 10));
    QJsonObject silenced;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            silenced = alertmanager.alertOf(9);
            return silenced[u"status"][u"state"].toString() == u"suppressed";
        },
        10000))
        << QJsonDocument(silenced).toJson().toStdString();
    EXPECT_FALSE(silenced[u"status"][u"silencedBy"].toArray().isEmpty());
    EXPECT_EQ(alertmanager.alertOf(10)[u"status"][u"state"].toString(), QStringLiteral("active"));
}

// A server muted while its alert fires is not sent again: its alert runs out at its end.
TEST_F(AlertmanagerTest, AMutedServerIsNotSentAgain)
{
    bool muted = false;
    client.setQuiet([&](int serverId) { return muted && serverId == 7; });
    post(serverEvent(AlarmEvent::Kind::Alarm, 7));
    post(serverEvent(AlarmEvent::Kind::Alarm, 8));
    muted = true;
    QSignalSpy answers(&client, &AlertmanagerClient::answered);
    const auto endOf = [&](int serverId) {
        return QDateTime::fromString(alertmanager.alertOf(serverId)[u"endsAt"].toString(),
                                     Qt::ISODateWithMs);
    };
    const QDateTime before7 = endOf(7), before8 = endOf(8);
    QTest::qWait(10); // a resend ends later
    client.ResendFiring();
    ASSERT_TRUE(answers.wait(10000));
    EXPECT_EQ(endOf(7), before7);
    EXPECT_GT(endOf(8), before8);
}

TEST_F(AlertmanagerTest, TheOwnNetworkIsOneAlertOfTheMonitor)
{
    AlarmEvent down(AlarmEvent::Kind::LinkDown, AlarmEvent::Probe::Socket, {});
    down.reason = QStringLiteral("10.1.2.7:Network is unreachable");
    post(down);
    const QJsonArray alerts = alertmanager.alerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0][u"labels"][u"alertname"].toString(),
              QStringLiteral("QorvinmonOwnNetworkDown"));
    EXPECT_EQ(alerts[0][u"labels"][u"instance"].toString(), QStringLiteral("monitor-a"));
    post(AlarmEvent(AlarmEvent::Kind::LinkBack, AlarmEvent::Probe::Socket, {}));
    EXPECT_TRUE(alertmanager.alerts().isEmpty());
}

TEST(AlertmanagerClientTest, RefusesWhatIsNotAnHttpAddressAndNamesTheRefusedServer)
{
    AlertmanagerClient client(nullptr);
    EXPECT_EQ(client.Start(QString()), QString());
    EXPECT_FALSE(client.IsOn());
    for (const char *bad : {"ftp://host:9093", "localhost:9093", "http://"}) {
        EXPECT_FALSE(client.Start(QString::fromLatin1(bad)).isEmpty()) << bad;
        EXPECT_FALSE(client.IsOn()) << bad;
    }

    // A port where nothing listens: the failure is logged once, without the user's part.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    QStringList logged;
    AlertmanagerClient refused([&](const QString &line) { logged << line; });
    ASSERT_EQ(refused.Start(QStringLiteral("http://user:secret@127.0.0.1:%1").arg(port)),
              QString());
    QSignalSpy answers(&refused, &AlertmanagerClient::answered);
    refused.Post(serverEvent(AlarmEvent::Kind::Alarm, 1));
    refused.ResendFiring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers[0][0].toInt(), 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains(QStringLiteral("secret")));
}

// An "Alertmanager" that accepts every post and then sends a body without end, to each
// of a wide outage's alarms: the answers are taken as accepted, and what the client holds
// of the bodies stays within some MB.
TEST(AlertmanagerClientTest, AnEndlessAnswerIsAcceptedAndNeverTakenInWhole)
{
    // On a thread of its own, the receiver sends as fast as the client's network thread
    // takes in.
    QThread sending;
    QObject home;
    home.moveToThread(&sending);
    sending.start();
    WebhookReceiver *receiver = nullptr;
    QMetaObject::invokeMethod(
        &home, [&] { receiver = new WebhookReceiver(WebhookReceiver::EndlessBody); },
        Qt::BlockingQueuedConnection);
    const auto stopSending = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &home, [&] { delete receiver; }, Qt::BlockingQueuedConnection);
        sending.quit();
        sending.wait();
    });
    QStringList logged;
    AlertmanagerClient client([&](const QString &line) { logged << line; });
    ASSERT_EQ(client.Start(QStringLiteral("http://127.0.0.1:%1").arg(receiver->port())), QString());
    QSignalSpy answers(&client, &AlertmanagerClient::answered);
    const qint64 before = ResidentKiB();
    constexpr int Alarms = 60;
    for (int id = 1; id <= Alarms; ++id)
        client.Post(serverEvent(AlarmEvent::Kind::Alarm, id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == Alarms; }, 30000)) << answers.size();
    const qint64 grown = ResidentKiB() - before;
    for (const QList<QVariant> &answer : answers)
        EXPECT_EQ(answer.first().toInt(), 200);
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).toStdString();
    // Reading the bodies took over a gigabyte; what is left is the sockets and the
    // allocator (twice as much under the address sanitizer's quarantine).
    EXPECT_LT(grown, 64 * 1024) << "KiB";
}

} // namespace
