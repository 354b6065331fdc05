/*
 * Turns alarm events into JSON documents and posts them to one URL from a second thread.
 * AlarmWebhook lives with its caller: Start checks the address, then creates the sender and its
 * thread, and Post hands over copies through the thread's event loop. WebhookSender keeps the
 * queue, the call under way and the back-off timer, and touches them only in the sending thread,
 * so they need no lock. A document goes from enqueue to sendNext to a WebhookCall, and
 * attemptEnded then takes the next one or starts the pause. Post does nothing until Start has
 * succeeded.
 */
#include "service/alarmwebhook.h"

#include "service/webhookcall.h"
#include "service/webhookqueue.h"
#include "table/clock.h"
#include "version.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

// The sending side, in the webhook's thread: one call at a time.
class WebhookSender final : public QObject
{
public:
    // The timer is both a member and a child. As a member it is destroyed before the QObject base,
    // which takes it off the child list, so it isn't deleted twice.
    WebhookSender(QUrl url, AlarmWebhook::Log log, AlarmWebhook::Timing timing, const Clock &clock)
        : m_url(std::move(url))
        , m_log(std::move(log))
        , m_timing(timing)
        , m_clock(clock)
    {
        // A child, so it moves to the sending thread with the sender.
        m_pause.setParent(this);
        m_pause.setSingleShot(true);
        connect(&m_pause, &QTimer::timeout, this, &WebhookSender::sendNext);
    }

    // Starts sending only when idle. With a call open or the pause running the document just
    // waits, since attemptEnded or the timer will call sendNext; starting here as well would open
    // a second call or cut the back-off short.
    void enqueue(const QString &key, const QByteArray &document, bool replaces)
    {
        if (!replaces && m_queue.contains(key))
            return;
        m_queue.put(key, document);
        if (!m_call && !m_pause.isActive())
            sendNext();
    }

private:
    // Must run with no call open. After a failure m_current still holds the call, so the same
    // document is tried again with its attempts counted on; only an empty m_current takes the next
    // from the queue.
    void sendNext()
    {
        if (m_current && m_queue.contains(m_current->key)) {
            // A newer state of the key came while this one waited: only that one goes out.
            m_queue.retryLater(std::move(*m_current));
            // Moving out of an optional leaves it engaged, so without the reset the emptied call
            // would be sent.
            m_current.reset();
        }
        if (!m_current)
            m_current = m_queue.takeFront();
        if (!m_current)
            return;
        m_call = new WebhookCall(
            m_url, sentDocument(*m_current), m_timing.attemptTimeoutMs,
            [this](const WebhookCall::Outcome &outcome) { attemptEnded(outcome); }, this);
    }

    void attemptEnded(const WebhookCall::Outcome &outcome)
    {
        // The call is still running this callback, so it can't be deleted directly. Clearing
        // m_call first lets sendNext and enqueue see that no call is open.
        m_call->deleteLater();
        m_call = nullptr;
        if (outcome.delivered) {
            m_failuresInARow = 0;
            m_current.reset();
            sendNext();
            return;
        }
        fail(outcome.why);
        ++m_failuresInARow;
        // With MaxRetries 3 the first three failures give 1, 2 and 3 and keep the call; the fourth
        // gives 4 and sends it to the back of the line, where its count starts again from 0.
        const bool triedEnough = ++m_current->attempts > AlarmWebhook::MaxRetries;
        if (triedEnough || m_queue.contains(m_current->key)) {
            // The others get their turn; a newer state of this key replaces this one.
            m_current->attempts = 0;
            m_queue.retryLater(std::move(*m_current));
            m_current.reset();
        }
        // The pause follows each failure, even when another key is next: m_failuresInARow counts
        // failures of the receiver, not of one document, and only a delivery resets it.
        m_pause.start(retryDelayMs());
    }

    // Doubles once for each failure after the first. With the default timing, failures 1, 2 and 3
    // give 1000, 2000 and 4000 ms; the seventh reaches 64000 and is cut to 60000. The loop stops
    // at the limit, so a long outage can't overflow the delay.
    int retryDelayMs() const
    {
        qint64 delay = m_timing.retryDelayMs;
        for (int i = 1; i < m_failuresInARow && delay < m_timing.maxRetryDelayMs; ++i)
            delay *= 2;
        return int(std::min<qint64>(delay, m_timing.maxRetryDelayMs));
    }

    // The document, and how many of its key's states it stands for when any were never
    // sent (an alarm and its recovery both still queued go out as the recovery).
    static QByteArray sentDocument(const WebhookQueue::Call &call)
    {
        // The usual case sends the bytes as they were queued. Otherwise the document is parsed to
        // add the count, so what is posted must be a JSON object: anything else would parse to an
        // empty one and lose its content.
        if (call.superseded == 0)
            return call.document;
        QJsonObject document = QJsonDocument::fromJson(call.document).object();
        document.insert(QStringLiteral("superseded"), call.superseded);
        return QJsonDocument(document).toJson(QJsonDocument::Compact);
    }

    // Logs a failure or only counts it. If attempts fail at once under the default timing, they
    // fall at 0, 1, 3, 7, 15, 31 and 63 s: the first is logged, the next five are counted, and the
    // last is logged with a note of those 5.
    void fail(const QString &why)
    {
        const qint64 now = m_clock.monotonicMs();
        if (m_lastLogMs && now - *m_lastLogMs < m_timing.logIntervalMs) {
            ++m_unlogged;
            return;
        }
        QString line = QCoreApplication::translate("AlarmWebhook", "告警 Webhook 调用失败：%1 %2")
                           .arg(AlarmWebhook::LoggedAddress(m_url), why);
        if (m_unlogged > 0)
            line += QCoreApplication::translate("AlarmWebhook", "（此前另有 %1 次失败未记录）")
                        .arg(m_unlogged);
        m_unlogged = 0;
        m_lastLogMs = now;
        if (m_log)
            m_log(line);
    }

    QUrl m_url;
    AlarmWebhook::Log m_log;
    AlarmWebhook::Timing m_timing;
    const Clock &m_clock;
    WebhookQueue m_queue;
    std::optional<WebhookQueue::Call> m_current; // the call being tried, or to try next
    QPointer<WebhookCall> m_call;
    QTimer m_pause; // the back-off after a failed attempt
    int m_failuresInARow = 0;
    // Empty until the first line is logged, so the first failure is logged whatever the clock
    // reads.
    std::optional<qint64> m_lastLogMs;
    int m_unlogged = 0;
};

AlarmWebhook::AlarmWebhook(Log log, QObject *parent)
    : AlarmWebhook(std::move(log), Timing(), Clock::system(), parent)
{}

AlarmWebhook::AlarmWebhook(Log log, Timing timing, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_timing(timing)
    , m_clock(clock)
{}

AlarmWebhook::~AlarmWebhook()
{
    // Without a sender the thread was never started, so there is nothing to stop.
    if (!m_sender)
        return;
    // Calls still open or waiting are given up: the sender, its socket and its queue go
    // when the thread ends, which no receiver can hold up.
    m_thread.quit();
    m_thread.wait();
}

QString AlarmWebhook::Start(const QString &url)
{
    const QString text = url.trimmed();
    // An empty address is not an error, and a second Start keeps the sender already running.
    if (text.isEmpty() || m_sender)
        return {};
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty())
        return QCoreApplication::translate(
                   "AlarmWebhook", "告警 Webhook 未启用：[ALARM] WEBHOOK=%1 不是 http(s) 地址")
            .arg(LoggedAddress(address));
    if (!WebhookCall::CanCall(address))
        return QCoreApplication::translate(
                   "AlarmWebhook", "告警 Webhook 未启用：%1 需要 TLS，本机的 Qt 没有 TLS 支持")
            .arg(LoggedAddress(address));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    m_sender = new WebhookSender(address, m_log, m_timing, m_clock);
    m_sender->moveToThread(&m_thread);
    // The sender's timer and calls belong to the sending thread, so it has to be deleted there. Qt
    // still carries out this deferred delete as the thread finishes, before wait() in the
    // destructor returns.
    connect(&m_thread, &QThread::finished, m_sender, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("AlarmWebhook"));
    m_thread.start();
    return {};
}

void AlarmWebhook::Post(const AlarmEvent &event)
{
    // A reminder says nothing that a waiting alarm of its server does not.
    Post(EventKey(event), Document(event), event.kind != AlarmEvent::Kind::Reminder);
}

void AlarmWebhook::Post(const QString &key, const QByteArray &document, bool replaces)
{
    if (!m_sender)
        return;
    // The lambda takes the sender's pointer and copies of the arguments, so in the sending thread
    // it reads no member of AlarmWebhook.
    WebhookSender *sender = m_sender;
    QMetaObject::invokeMethod(
        m_sender, [sender, key, document, replaces] { sender->enqueue(key, document, replaces); },
        Qt::QueuedConnection);
}

// Server 7 gives "7/socket" and "7/ping", so the two probes of a server never replace each other's
// waiting document, while link down and link back share one key and do.
QString AlarmWebhook::EventKey(const AlarmEvent &event)
{
    if (AlarmEvents::IsLinkNotice(event))
        return QStringLiteral("link");
    return QStringLiteral("%1/%2")
        .arg(event.outcome.serverId)
        .arg(QLatin1StringView(AlarmEvents::ProbeName(event.probe)));
}

QString AlarmWebhook::LoggedAddress(const QUrl &url)
{
    const QString omitted =
        QCoreApplication::translate("AlarmWebhook", "（用户名、路径与参数不记入日志）");
    if (!url.isValid() || url.host().isEmpty())
        return QCoreApplication::translate("AlarmWebhook", "（地址不记入日志）");
    const QString scheme = url.scheme().toLower();
    // Built up from nothing rather than by stripping the original, so a part not copied here can't
    // reach the log. A URL without a port shows its scheme's default, 443 for https; -1 leaves the
    // port out.
    QUrl address;
    address.setScheme(scheme);
    address.setHost(url.host());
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
