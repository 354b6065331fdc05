#pragma once

#include "service/alarmevents.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <functional>

class Clock;
class WebhookSender;

// Calls a webhook on each alarm and recovery: a POST of a small JSON document, sent from a
// thread of its own, so a slow or failing receiver never holds a task run. Calls wait in a
// WebhookQueue, one per server and probe, each the latest state; a call is tried up to
// 1 + MaxRetries times in a row, then goes to the back of the line, never dropped, with a
// back-off between failed attempts that doubles up to maxRetryDelayMs while the receiver
// stays down. Failures are logged at most once per logIntervalMs, naming only the
// receiver's scheme, host and port (chat services put their key in the user, path or
// query). Destroying the webhook ends any call under way at once.
class AlarmWebhook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmWebhook)

public:
    using Log = std::function<void(const QString &)>; // called from the sending thread

    struct Timing
    {
        int attemptTimeoutMs = 5000; // one attempt, connecting to the last header
        int retryDelayMs = 1000;     // after the first failed attempt; doubles after each
        int maxRetryDelayMs = 60000;
        qint64 logIntervalMs = 60000;
    };
    static constexpr int MaxRetries = 3;

    explicit AlarmWebhook(Log log, QObject *parent = nullptr);
    // The clock is read from the sending thread for the log's pace.
    AlarmWebhook(Log log, Timing timing, const Clock &clock, QObject *parent = nullptr);
    ~AlarmWebhook() override;

    // Empty text when the URL is an http(s) address and calls go out (or the URL is
    // empty and the webhook stays off), else the message saying why not.
    QString Start(const QString &url);
    bool IsOn() const { return m_sender != nullptr; }

    // Queues the call for the event under EventKey(event); returns at once. A reminder is
    // left out while a document of its server and probe is still waiting.
    void Post(const AlarmEvent &event);
    // Queues a document of any kind; a waiting document of the same key is replaced, or,
    // when `replaces` is false, kept and this one left out.
    void Post(const QString &key, const QByteArray &document, bool replaces = true);

    // The queue's key of an event: its server and probe, or "link" for the notices of the
    // monitor's own network.
    static QString EventKey(const AlarmEvent &event);

    // "scheme://host:port" of the URL and a note that the rest is left out; what the log
    // says of the webhook's address.
    static QString LoggedAddress(const QUrl &url);

    // The JSON document of an event.
    static QByteArray Document(const AlarmEvent &event);

private:
    QThread m_thread;
    WebhookSender *m_sender = nullptr; // lives in m_thread
    Log m_log;
    Timing m_timing;
    const Clock &m_clock;
};
