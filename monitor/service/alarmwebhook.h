#pragma once

#include "service/alarmevents.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <functional>

class WebhookSender;

// Calls a webhook on each alarm and recovery: a POST of a small JSON document, sent from a
// thread of its own, so a slow or failing receiver never holds a task run. Each attempt
// is given up TimeoutMs after it starts and a call is tried again at most MaxRetries times;
// failures are logged at most once per minute, naming only the receiver's scheme, host and
// port (chat services put their key in the user, path or query).
class AlarmWebhook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmWebhook)

public:
    using Log = std::function<void(const QString &)>; // called from the sending thread

    static constexpr int TimeoutMs = 5000;
    static constexpr int MaxRetries = 3;
    static constexpr int RetryDelayMs = 1000;
    static constexpr qint64 LogIntervalMs = 60000;
    // Calls waiting beyond this many are dropped (a receiver down for long).
    static constexpr int MaxQueued = 256;

    explicit AlarmWebhook(Log log, QObject *parent = nullptr);
    ~AlarmWebhook() override;

    // Empty text when the URL is an http(s) address and calls go out (or the URL is
    // empty and the webhook stays off), else the message saying why not.
    QString Start(const QString &url);
    bool IsOn() const { return m_sender != nullptr; }

    // Queues the call for the event; returns at once.
    void Post(const AlarmEvent &event);

    // "scheme://host:port" of the URL and a note that the rest is left out; what the log
    // says of the webhook's address.
    static QString LoggedAddress(const QUrl &url);

    // The JSON document of an event.
    static QByteArray Document(const AlarmEvent &event);

private:
    QThread m_thread;
    WebhookSender *m_sender = nullptr; // lives in m_thread
    Log m_log;
};
