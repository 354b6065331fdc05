// The alarm webhook against a loopback receiver: what it posts, its retries, its log.

#include "loglines.h"
#include "residentsize.h"
#include "service/alarmwebhook.h"
#include "table/clock.h"
#include "webhookreceiver.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <map>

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

// QTest::qWaitFor sleeps 10 ms between rounds of events, which would pace a receiver
// answering thousands of calls: this loop checks after every millisecond instead.
bool waitBusily(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return done();
}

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

// The sending thread reads this clock while the test steps it.
class SteppedClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC); }
    qint64 monotonicMs() const override { return m_ms; }
    void advanceMs(qint64 ms) { m_ms += ms; }

private:
    std::atomic<qint64> m_ms{1'000'000};
};

// Attempts and back-offs of a few milliseconds: the tests wait for nothing.
AlarmWebhook::Timing quick(int attemptTimeoutMs = 2000)
{
    AlarmWebhook::Timing timing;
    timing.attemptTimeoutMs = attemptTimeoutMs;
    timing.retryDelayMs = 1;
    timing.maxRetryDelayMs = 8;
    timing.logIntervalMs = 60000;
    return timing;
}

AlarmEvent eventOf(int serverId, AlarmEvent::Kind kind)
{
    AlarmEvent event = refusedAlarm();
    event.kind = kind;
    event.outcome.serverId = serverId;
    return event;
}

QJsonObject json(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

int serverIdOf(const QByteArray &body)
{
    return json(body)
        .value(QStringLiteral("server"))
        .toObject()
        .value(QStringLiteral("id"))
        .toInt();
}

TEST(AlarmWebhookTest, AFailingReceiverIsRetriedWithoutEndAndLoggedOncePerInterval)
{
    WebhookReceiver receiver(500);
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    webhook.Post(eventOf(1, AlarmEvent::Kind::Alarm));
    webhook.Post(eventOf(2, AlarmEvent::Kind::Alarm));
    // Both calls are tried again and again, taking turns; within the interval, one line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() >= 12; }, 10000));
    EXPECT_EQ(log.count(), 1);
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("HTTP 500")));
    // Tried four times in a row, then the other call's turn.
    EXPECT_GE(receiver.bodies.count(receiver.bodies[0]), 4);
    EXPECT_GE(receiver.bodies.count(receiver.bodies[4]), 4);
    EXPECT_NE(receiver.bodies[0], receiver.bodies[4]);
    // The interval passes: the next failure is logged with the count of the silent ones.
    clock.advanceMs(60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 2; }, 10000));
    EXPECT_TRUE(log.lines.value(1).contains(QStringLiteral("次失败未记录")));
    // The receiver recovers: each call is delivered once, and then nothing more is sent.
    receiver.setStatus(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.delivered.size() == 2; }, 10000));
    const qsizetype calls = receiver.bodies.size();
    QTest::qWait(50);
    EXPECT_EQ(receiver.bodies.size(), calls);
    EXPECT_NE(serverIdOf(receiver.delivered[0]), serverIdOf(receiver.delivered[1]));
}

TEST(AlarmWebhookTest, GivesUpAnAttemptWhoseHeadDripsAndRetriesIt)
{
    WebhookReceiver receiver(WebhookReceiver::Drip);
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(50), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    webhook.Post(refusedAlarm());
    // Each attempt is cut off at its time-out however the receiver keeps it busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() >= 4; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("0.05 秒内未完成")))
        << log.lines.value(0).toStdString();
}

// A receiver that answers 200 and then never stops sending: the call is delivered once its
// status is read, and the rest is never taken in.
TEST(AlarmWebhookTest, AnEndlessBodyIsNeverReadAndTheCallCountsAsDelivered)
{
    WebhookReceiver receiver(WebhookReceiver::EndlessBody);
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(60 * 60 * 1000), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    const qint64 before = ResidentKiB();
    for (int id = 1; id <= 4; ++id)
        webhook.Post(eventOf(id, AlarmEvent::Kind::Alarm));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() == 4; }, 10000));
    QTest::qWait(100); // the last body goes on streaming meanwhile
    const qint64 grown = ResidentKiB() - before;
    // The first three calls ended as delivered: none was sent again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(serverIdOf(receiver.bodies[i]), i + 1);
    EXPECT_EQ(log.count(), 0) << log.lines.value(0).toStdString();
    EXPECT_LT(grown, 8 * 1024) << "KiB";
}

// Header lines that never end fail the attempt once the head passes its cap, long before
// any time-out.
TEST(AlarmWebhookTest, EndlessHeadersFailTheAttemptAtTheHeadCap)
{
    WebhookReceiver receiver(WebhookReceiver::EndlessHeaders);
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(60 * 60 * 1000), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    const qint64 before = ResidentKiB();
    webhook.Post(refusedAlarm());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() >= 4; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("应答头超过 8192 字节")))
        << log.lines.value(0).toStdString();
    EXPECT_LT(ResidentKiB() - before, 8 * 1024) << "KiB";
}

// A redirect is a failed attempt: it is never followed (no second request, no GET), and
// its status is logged.
TEST(AlarmWebhookTest, RedirectsAreFailedAttemptsAndNeverFollowed)
{
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        WebhookReceiver receiver(status);
        LogLines log;
        SteppedClock clock;
        AlarmWebhook webhook(log.sink(), quick(), clock);
        ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url().replace("/hook", "/elsewhere"))),
                  QString());
        webhook.Post(refusedAlarm());
        ASSERT_TRUE(waitBusily([&] { return receiver.heads.size() >= 4; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
        for (const QByteArray &head : receiver.heads)
            EXPECT_TRUE(head.startsWith("POST /elsewhere HTTP/1.1")) << head.toStdString();
        EXPECT_TRUE(
            log.lines.value(0).contains(QStringLiteral("HTTP %1（不跟随重定向）").arg(status)))
            << log.lines.value(0).toStdString();
    }
}

// Destroying the webhook (the program stopping) ends what it is doing at once, whatever the
// receiver does: time-outs and back-offs of an hour would hold the test otherwise.
TEST(AlarmWebhookTest, StoppingEndsEveryCallAtOnce)
{
    struct Case
    {
        const char *name;
        int status;
        bool closed;
    };
    for (const Case c :
         {Case{"silent receiver", 0, false}, Case{"dripping head", WebhookReceiver::Drip, false},
          Case{"endless headers", WebhookReceiver::EndlessHeaders, false},
          Case{"endless body", WebhookReceiver::EndlessBody, false},
          Case{"backing off from a closed port", 200, true}}) {
        SCOPED_TRACE(c.name);
        WebhookReceiver receiver(c.status);
        LogLines log;
        SteppedClock clock;
        AlarmWebhook::Timing hour;
        hour.attemptTimeoutMs = hour.retryDelayMs = hour.maxRetryDelayMs = 60 * 60 * 1000;
        if (c.closed)
            receiver.close();
        {
            AlarmWebhook webhook(log.sink(), hour, clock);
            ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
            for (int id = 1; id <= 100; ++id)
                webhook.Post(eventOf(id, AlarmEvent::Kind::Alarm));
            if (c.closed)
                ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
            else
                ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.bodies.size() >= 1; }, 10000));
        }
        EXPECT_LE(receiver.bodies.size(), 1);
    }
}

// All servers fail in one run: every alarm reaches the receiver, in the order raised, and
// then every recovery.
TEST(AlarmWebhookTest, AWideOutageReachesAHealthyReceiverWhole)
{
    constexpr int Servers = 10000;
    WebhookReceiver receiver(200);
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    // The recoveries come a run later, once the alarms are out (queued together, an alarm
    // and its recovery would go out as the recovery alone).
    for (const AlarmEvent::Kind kind : {AlarmEvent::Kind::Alarm, AlarmEvent::Kind::Recovery}) {
        for (int id = 1; id <= Servers; ++id)
            webhook.Post(eventOf(id, kind));
        const qsizetype expected = kind == AlarmEvent::Kind::Alarm ? Servers : 2 * Servers;
        ASSERT_TRUE(waitBusily([&] { return receiver.delivered.size() == expected; }, 120000))
            << receiver.delivered.size();
    }
    for (int i = 0; i < 2 * Servers; ++i) {
        const QJsonObject document = json(receiver.delivered[i]);
        ASSERT_EQ(serverIdOf(receiver.delivered[i]), i % Servers + 1) << i;
        ASSERT_EQ(document.value(QStringLiteral("event")).toString(),
                  i < Servers ? QStringLiteral("alarm") : QStringLiteral("recovery"));
    }
    EXPECT_EQ(log.count(), 0);
}

// The receiver is down while servers fail and recover: when it comes back, it gets the
// latest state of each server and probe once. An alarm whose recovery came before it could
// be sent goes out as the recovery, saying it stands for one more state.
TEST(AlarmWebhookTest, AReceiverBackFromAnOutageGetsTheLatestStateOfEachServer)
{
    WebhookReceiver receiver(200);
    receiver.close();
    LogLines log;
    SteppedClock clock;
    AlarmWebhook webhook(log.sink(), quick(), clock);
    ASSERT_EQ(webhook.Start(QString::fromLatin1(receiver.url())), QString());
    for (int id = 1; id <= 100; ++id)
        webhook.Post(eventOf(id, AlarmEvent::Kind::Alarm));
    AlarmEvent pingAlarm = eventOf(1, AlarmEvent::Kind::Alarm);
    pingAlarm.probe = AlarmEvent::Probe::Ping;
    webhook.Post(pingAlarm);
    for (int id = 1; id <= 50; ++id)
        webhook.Post(eventOf(id, AlarmEvent::Kind::Recovery));
    // Reminders of alarms still waiting add nothing; the monitor's own link going and
    // coming back is one more key.
    for (int id = 51; id <= 100; ++id)
        webhook.Post(eventOf(id, AlarmEvent::Kind::Reminder));
    webhook.Post(eventOf(0, AlarmEvent::Kind::LinkDown));
    webhook.Post(eventOf(0, AlarmEvent::Kind::LinkBack));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() == 1; }, 10000));
    ASSERT_TRUE(receiver.reopen());
    ASSERT_TRUE(waitBusily([&] { return receiver.delivered.size() >= 102; }, 10000));
    QTest::qWait(50);
    ASSERT_EQ(receiver.delivered.size(), 102) << "one call per server and probe, one for the link";
    std::map<std::pair<int, QString>, QJsonObject> latest;
    for (const QByteArray &body : receiver.delivered) {
        const QJsonObject document = json(body);
        latest[{
            serverIdOf(body),
            document.value(QStringLiteral("event")).toString().startsWith(QStringLiteral("link"))
                ? QStringLiteral("link")
                : document.value(QStringLiteral("probe")).toString()}] = document;
    }
    ASSERT_EQ(latest.size(), 102u);
    for (const auto &[key, document] : latest) {
        const bool link = key.second == u"link";
        const bool recovered = key.second == u"socket" && key.first <= 50;
        const QString expected = link        ? QStringLiteral("link_back")
                                 : recovered ? QStringLiteral("recovery")
                                             : QStringLiteral("alarm");
        EXPECT_EQ(document.value(QStringLiteral("event")).toString(), expected) << key.first;
        EXPECT_EQ(document.value(QStringLiteral("superseded")).toInt(), link || recovered ? 1 : 0)
            << key.first;
    }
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
