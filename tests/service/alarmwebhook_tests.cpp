// The alarm webhook against a loopback receiver: what it posts, its retries, its log.

#include "service/alarmwebhook.h"
#include "webhookreceiver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

namespace {

AlarmEvent refusedAlarm()
{
    RowOutcome o;
    o.serverId = 7;
    o.name = QStringLiteral("数据库 \"main\"");
    o.address = QStringLiteral("127.0.0.1");
    o.port = 5432;
    o.time = QDateTime::currentDateTime();
    o.socket = SocketOutcome::Error;
    o.socketText = QStringLiteral("Connection refused");
    o.replyErrCount = 5;
    o.socketAlarm = true;
    return {AlarmEvent::Kind::Alarm, AlarmEvent::Probe::Socket, o};
}

// Log lines of the sending thread.
struct LogLines
{
    QMutex mutex;
    QStringList lines;
    AlarmWebhook::Log sink()
    {
        return [this](const QString &line) {
            QMutexLocker lock(&mutex);
            lines << line;
        };
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }
};

TEST(AlarmWebhookTest, PostsTheEventAsJson)
{
    WebhookReceiver receiver(200);
    LogLines log;
    AlarmWebhook webhook(log.sink());
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    webhook.Post(refusedAlarm());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() == 1; }, 10000));
    EXPECT_TRUE(receiver.heads[0].startsWith("POST /hook HTTP/1.1"));
    EXPECT_TRUE(receiver.heads[0].toLower().contains("content-type: application/json"));
    const QJsonObject document = QJsonDocument::fromJson(receiver.bodies[0]).object();
    EXPECT_EQ(document.value(QStringLiteral("event")).toString(), QStringLiteral("alarm"));
    EXPECT_EQ(document.value(QStringLiteral("probe")).toString(), QStringLiteral("socket"));
    const QJsonObject server = document.value(QStringLiteral("server")).toObject();
    EXPECT_EQ(server.value(QStringLiteral("id")).toInt(), 7);
    EXPECT_EQ(server.value(QStringLiteral("name")).toString(), QStringLiteral("数据库 \"main\""));
    EXPECT_EQ(server.value(QStringLiteral("port")).toInt(), 5432);
    EXPECT_EQ(document.value(QStringLiteral("status")).toString(),
              QStringLiteral("Connection refused"));
    EXPECT_EQ(document.value(QStringLiteral("socket_failures")).toInt(), 5);
    EXPECT_FALSE(document.value(QStringLiteral("time")).toString().isEmpty());
    EXPECT_FALSE(document.value(QStringLiteral("version")).toString().isEmpty());
    EXPECT_EQ(log.count(), 0);
}

TEST(AlarmWebhookTest, RetriesAFailingReceiverThreeTimesAndLogsOnce)
{
    WebhookReceiver receiver(500);
    LogLines log;
    AlarmWebhook webhook(log.sink());
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    webhook.Post(refusedAlarm());
    webhook.Post(refusedAlarm());
    // Two calls, each tried once and retried three times; the second failure falls within
    // the minute of the first and is not logged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() == 8; }, 60000))
        << receiver.bodies.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("HTTP 500")));
}

TEST(AlarmWebhookTest, GivesUpAnAttemptThatDripsAndRetriesIt)
{
    WebhookReceiver receiver(WebhookReceiver::Drip);
    LogLines log;
    AlarmWebhook webhook(log.sink());
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    webhook.Post(refusedAlarm());
    // Each attempt is cut off however the receiver keeps it busy: the call is tried
    // again three times, then its failure is logged as a time-out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() == 4; }, 90000))
        << receiver.bodies.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 30000));
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("秒内未完成")))
        << log.lines.value(0).toStdString();
}

// Chat services put their key in the URL's user, path or query: the log names only the
// receiver's scheme, host and port.
TEST(AlarmWebhookTest, TheLogLeavesOutTheSecretPartsOfTheAddress)
{
    WebhookReceiver receiver(500);
    const quint16 port = receiver.port();
    const QString url =
        QStringLiteral("http://hookuser:hookpass@127.0.0.1:%1/hooks/secretpath?key=secretkey")
            .arg(port);
    const QStringList secrets{QStringLiteral("hookuser"), QStringLiteral("hookpass"),
                              QStringLiteral("secretpath"), QStringLiteral("secretkey")};
    LogLines log;
    {
        AlarmWebhook webhook(log.sink());
        ASSERT_EQ(webhook.Start(url), QString());
        webhook.Post(refusedAlarm());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 60000));
    }
    AlarmWebhook refused(nullptr);
    const QString refusal = refused.Start(QString(url).replace(0, 4, QStringLiteral("ftp")));
    ASSERT_FALSE(refusal.isEmpty());
    const QStringList lines{log.lines.value(0), refusal};
    EXPECT_TRUE(lines[0].contains(QStringLiteral("http://127.0.0.1:%1").arg(port)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("ftp://127.0.0.1:%1").arg(port)))
        << lines[1].toStdString();
    for (const QString &line : lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret))
                << line.toStdString() << " shows " << secret.toStdString();
    }
}

// Outcomes are stamped in UTC; the document gives the local time with its offset.
TEST(AlarmWebhookTest, TheTimeIsLocalWithItsOffset)
{
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    AlarmEvent event = refusedAlarm();
    event.outcome.time = QDateTime(QDate(2026, 12, 21), QTime(6, 50, 1, 123), Qt::UTC);
    const QJsonObject document = QJsonDocument::fromJson(AlarmWebhook::Document(event)).object();
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(document.value(QStringLiteral("time")).toString(),
              QStringLiteral("2026-12-21T14:50:01.123+08:00"));
}

TEST(AlarmWebhookTest, RefusesWhatIsNotAnHttpAddress)
{
    for (const char *url : {"ftp://127.0.0.1/x", "127.0.0.1:80", "http://", "file:///etc/passwd"}) {
        AlarmWebhook webhook(nullptr);
        EXPECT_TRUE(webhook.Start(QString::fromLatin1(url)).contains(QStringLiteral("WEBHOOK=")))
            << url;
        EXPECT_FALSE(webhook.IsOn()) << url;
    }
    AlarmWebhook off(nullptr);
    EXPECT_EQ(off.Start(QString()), QString());
    EXPECT_FALSE(off.IsOn());
}

} // namespace
