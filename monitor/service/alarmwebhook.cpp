/*
 * Delivers alarm events as HTTP POSTs from a separate thread. Start checks the URL, creates the
 * sender and moves it to the thread; Post builds the JSON on the caller's side and queues only the
 * bytes across. There the sender keeps a queue whose front is the call in progress: send posts it,
 * the finished handler either retries after a pause or removes it and starts the next. Failures
 * pass through a rate limit before they reach the log callback, which therefore runs in the
 * sending thread.
 */
#include "service/alarmwebhook.h"

#include "version.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <deque>

// The sending side, in the webhook's thread: one call at a time, in order.
class WebhookSender final : public QObject
{
public:
    WebhookSender(QUrl url, AlarmWebhook::Log log)
        : m_url(std::move(url))
        , m_log(std::move(log))
    {}

    void enqueue(const QByteArray &document)
    {
        // The call in progress still sits in the queue and counts towards the limit. When it is
        // full the newest call is lost, not the oldest.
        if (m_queue.size() >= size_t(AlarmWebhook::MaxQueued)) {
            fail(QStringLiteral("队列已满，丢弃一次调用"));
            return;
        }
        m_queue.push_back(document);
        if (m_queue.size() == 1 && !m_busy)
            send(0);
    }

private:
    void send(int attempt)
    {
        if (m_queue.empty())
            return;
        // Created here rather than in the constructor, which runs in the caller's thread: a
        // network manager must belong to the thread that uses it.
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        m_busy = true;
        QNetworkRequest request(m_url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("qorvinmon/") + QorvinVersionText());
        QNetworkReply *reply = m_network->post(request, m_queue.front());
        // The time-out counts from the attempt's start: a receiver that keeps sending a
        // byte now and then must not hold the call open.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, [reply] {
            // Set before abort(), because abort() emits finished at once and that handler reads
            // the property to name the cause.
            reply->setProperty(TimedOutProperty, true);
            reply->abort();
        });
        deadline->start(AlarmWebhook::TimeoutMs);
        connect(reply, &QNetworkReply::finished, this, [this, reply, attempt] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool ok =
                reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
            // Attempts count from 0, so with MaxRetries 3 a call is posted up to four times. The
            // front leaves the queue only here, which keeps the order: later calls wait through
            // all its retries.
            if (ok || attempt >= AlarmWebhook::MaxRetries) {
                if (!ok)
                    fail(failureText(*reply, status));
                m_queue.pop_front();
                m_busy = false;
                send(0);
                return;
            }
            // The pause grows with each attempt: 1, 2, then 3 seconds. The call stays at the front
            // meanwhile.
            QTimer::singleShot(AlarmWebhook::RetryDelayMs * (attempt + 1), this,
                               [this, attempt] { send(attempt + 1); });
        });
    }

    static constexpr char TimedOutProperty[] = "qorvinmonTimedOut";

    static QString failureText(const QNetworkReply &reply, int status)
    {
        if (reply.property(TimedOutProperty).toBool())
            return QStringLiteral("%1 秒内未完成").arg(AlarmWebhook::TimeoutMs / 1000);
        // The status is 0 when no HTTP response came, as on a refused connection; Qt's own error
        // text is used then.
        if (status > 0)
            return QStringLiteral("HTTP %1").arg(status);
        return reply.errorString();
    }

    void fail(const QString &why)
    {
        // The clock is invalid until the first logged failure, so that one is written at once.
        // Failures at 0, 20, 40 and 70 seconds give lines at 0 and 70, the second mentioning 2
        // unlogged ones.
        if (m_lastLog.isValid() && m_lastLog.elapsed() < AlarmWebhook::LogIntervalMs) {
            ++m_unlogged;
            return;
        }
        QString line = QStringLiteral("告警 Webhook 调用失败：%1 %2")
                           .arg(AlarmWebhook::LoggedAddress(m_url), why);
        if (m_unlogged > 0)
            line += QStringLiteral("（此前另有 %1 次失败未记录）").arg(m_unlogged);
        m_unlogged = 0;
        m_lastLog.start();
        if (m_log)
            m_log(line);
    }

    QUrl m_url;
    AlarmWebhook::Log m_log;
    QNetworkAccessManager *m_network = nullptr;
    std::deque<QByteArray> m_queue;
    bool m_busy = false;
    QElapsedTimer m_lastLog;
    int m_unlogged = 0;
};

AlarmWebhook::AlarmWebhook(Log log, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
{}

AlarmWebhook::~AlarmWebhook()
{
    if (!m_sender)
        return;
    // Calls still open are given up: the sender and its network go when the thread ends.
    m_thread.quit();
    // The thread object is a member and must not be destroyed while running, so this blocks until
    // its event loop has ended.
    m_thread.wait();
}

QString AlarmWebhook::Start(const QString &url)
{
    const QString text = url.trimmed();
    // Once a sender exists, a further call changes nothing and also returns the empty text.
    if (text.isEmpty() || m_sender)
        return {};
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty())
        return QStringLiteral("告警 Webhook 未启用：[ALARM] WEBHOOK=%1 不是 http(s) 地址")
            .arg(LoggedAddress(address));
    // No parent is given, since an object with a parent cannot be moved to another thread. The
    // finished connection below deletes it instead.
    m_sender = new WebhookSender(address, m_log);
    m_sender->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_sender, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("AlarmWebhook"));
    m_thread.start();
    return {};
}

void AlarmWebhook::Post(const AlarmEvent &event)
{
    if (!m_sender)
        return;
    const QByteArray document = Document(event);
    WebhookSender *sender = m_sender;
    // With the sender as context, a queued call runs enqueue in the sender's thread, so the queue
    // needs no lock.
    QMetaObject::invokeMethod(
        m_sender, [sender, document] { sender->enqueue(document); }, Qt::QueuedConnection);
}

QString AlarmWebhook::LoggedAddress(const QUrl &url)
{
    const QString omitted = QStringLiteral("（用户名、路径与参数不记入日志）");
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("（地址不记入日志）");
    const QString scheme = url.scheme().toLower();
    QUrl address;
    address.setScheme(scheme);
    address.setHost(url.host());
    // The default port is spelled out, so an https URL without one is logged with 443. Any other
    // scheme shows a port only if the URL has one.
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    address.setPort(url.port(defaultPort));
    return address.toString() + omitted;
}

QByteArray AlarmWebhook::Document(const AlarmEvent &event)
{
    const RowOutcome &o = event.outcome;
    const QJsonObject server{{QStringLiteral("id"), o.serverId},
                             {QStringLiteral("name"), o.name},
                             {QStringLiteral("address"), o.address},
                             {QStringLiteral("port"), o.port}};
    const QJsonObject document{
        {QStringLiteral("event"), QString::fromLatin1(AlarmEvents::KindName(event.kind))},
        {QStringLiteral("probe"), QString::fromLatin1(AlarmEvents::ProbeName(event.probe))},
        {QStringLiteral("server"), server},
        {QStringLiteral("status"), AlarmEvents::WhatFailed(event)},
        {QStringLiteral("socket_failures"), o.replyErrCount},
        {QStringLiteral("ping_failures"), o.pingErrCount},
        {QStringLiteral("time"), AlarmEvents::LocalTimeText(o.time)},
        {QStringLiteral("version"), QorvinVersionText()}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}
