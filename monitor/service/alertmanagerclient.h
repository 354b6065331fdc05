#pragma once

#include "engine/alarmevent.h"
#include "table/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <map>

// Posts the alarm policy's alarms to Alertmanager (POST /api/v2/alerts): one alert per
// failing probe of a server and one for the monitor's own network, with labels that
// name the server and the monitor, so the team's routing, grouping, inhibition and
// silences apply. Firing alerts are sent again every ResendMs with an end a few resends
// ahead, as that API expects of a client: a monitor that stops lets them expire. A
// recovery sends the alert once more with its end. Requests are asynchronous, at most
// MaxCallsAtOnce at a time (the rest wait their turn), each given up after TimeoutMs;
// of an answer only its status line and headers are read, never its body.
class AlertmanagerClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertmanagerClient)

public:
    using Log = std::function<void(const QString &)>;
    using Quiet = std::function<bool(int serverId)>;

    static constexpr int ResendMs = 60000;
    static constexpr int ResendsAhead = 4;
    static constexpr int TimeoutMs = 5000;
    static constexpr int MaxCallsAtOnce = 4;
    static constexpr qint64 LogIntervalMs = 60000;

    AlertmanagerClient(Log log, const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~AlertmanagerClient() override;

    // "http://host:9093" (a path before /api/v2 is kept); empty stays off. Empty text
    // when started or off, else why not.
    QString Start(const QString &baseUrl);
    bool IsOn() const { return m_url.isValid(); }
    // Servers muted meanwhile are not sent again; their alerts run out at their end.
    void setQuiet(Quiet quiet) { m_quiet = std::move(quiet); }
    // The "instance" label: which monitor sent the alert (the host name by default).
    void setInstance(const QString &instance) { m_instance = instance; }

    void Post(const AlarmEvent &event);
    // Sends every firing alert again; the timer calls it.
    void ResendFiring();
    int FiringCount() const { return int(m_firing.size()); }

    // The labels of the alert of an event.
    QJsonObject Labels(const AlarmEvent &event) const;

signals:
    // A request was answered (the HTTP status) or failed (0); for tests and logs.
    void answered(int status);

private:
    struct Firing
    {
        int serverId = 0;
        QJsonObject labels;
        QJsonObject annotations;
        QDateTime startsAt;
    };
    static QString keyOf(const AlarmEvent &event);
    QJsonObject alert(const Firing &firing, const QDateTime &endsAt) const;
    void send(const QJsonArray &alerts);
    void callNext();
    void fail(const QString &why);

    Log m_log;
    const Clock *m_clock;
    Quiet m_quiet;
    QString m_instance;
    QUrl m_url;
    std::deque<QByteArray> m_waiting; // documents not sent yet, oldest first
    int m_calls = 0;                  // calls under way
    QTimer m_resend;
    std::map<QString, Firing> m_firing;
    qint64 m_lastLogMs = -1;
};
