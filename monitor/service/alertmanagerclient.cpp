/*
 * Keeps a map of the alerts now firing and posts them to Alertmanager. Post adds an entry when an
 * alarm is raised and removes it when it ends; the timer sends those that remain, so Alertmanager
 * doesn't let them expire. Both paths go through send, which queues a serialized document, and
 * callNext, which opens calls while slots are free and is run again by each call that ends.
 * Everything happens in the client's own event loop, and an invalid m_url means the client is off.
 */
#include "service/alertmanagerclient.h"

#include "service/alarmevents.h"
#include "service/webhookcall.h"
#include "table/isotime.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QSysInfo>
#include <memory>

namespace {

const QString ServerAlert = QStringLiteral("QorvinmonServerFailing");
const QString LinkAlert = QStringLiteral("QorvinmonOwnNetworkDown");

// Converting to UTC first makes the text independent of the monitor's time zone.
QString rfc3339(const QDateTime &time)
{
    return IsoTime::format(time.toUTC(), IsoTime::Precision::Milliseconds);
}

} // namespace

AlertmanagerClient::AlertmanagerClient(Log log, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_clock(&clock)
    , m_instance(QSysInfo::machineHostName())
{
    m_resend.setInterval(ResendMs);
    connect(&m_resend, &QTimer::timeout, this, &AlertmanagerClient::ResendFiring);
}

AlertmanagerClient::~AlertmanagerClient() = default;

QString AlertmanagerClient::Start(const QString &baseUrl)
{
    // Switched off before the new address is looked at, so an empty or refused one leaves the
    // client off rather than on the earlier address.
    m_url = QUrl();
    m_resend.stop();
    if (baseUrl.trimmed().isEmpty())
        return {};
    QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QCoreApplication::translate("MetricsEndpoint",
                                           "[ALARM] ALERTMANAGER 不是 http(s) 地址，未启用");
    QString path = url.path();
    // Trailing slashes go so that the joined path has no double slash: "/am/" becomes
    // "/am/api/v2/alerts", and an empty path or "/" becomes "/api/v2/alerts".
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/v2/alerts"));
    url.setQuery(QString());
    url.setFragment(QString());
    m_url = url;
    m_resend.start();
    return {};
}

QString AlertmanagerClient::keyOf(const AlarmEvent &event)
{
    if (AlarmEvents::IsLinkNotice(event))
        return QStringLiteral("link");
    return QString::number(event.outcome.serverId) + u'/'
           + QLatin1StringView(AlarmEvents::ProbeName(event.probe));
}

// Alertmanager tells alerts apart by their whole label set, so a changed value makes another
// alert. Label values must be strings there, hence the ids and ports turned into text.
QJsonObject AlertmanagerClient::Labels(const AlarmEvent &event) const
{
    if (AlarmEvents::IsLinkNotice(event))
        return {{QStringLiteral("alertname"), LinkAlert}, {QStringLiteral("instance"), m_instance}};
    const RowOutcome &o = event.outcome;
    return {{QStringLiteral("alertname"), ServerAlert},
            {QStringLiteral("server_id"), QString::number(o.serverId)},
            {QStringLiteral("server_name"), o.name},
            {QStringLiteral("address"), o.address},
            {QStringLiteral("port"), QString::number(o.port)},
            {QStringLiteral("probe"), QString::fromLatin1(AlarmEvents::ProbeName(event.probe))},
            {QStringLiteral("instance"), m_instance}};
}

// Reminders are neither raised nor ended and send nothing, since the timer already repeats what is
// firing.
void AlertmanagerClient::Post(const AlarmEvent &event)
{
    if (!IsOn())
        return;
    const QString key = keyOf(event);
    const bool raised =
        event.kind == AlarmEvent::Kind::Alarm || event.kind == AlarmEvent::Kind::LinkDown;
    const bool ended =
        event.kind == AlarmEvent::Kind::Recovery || event.kind == AlarmEvent::Kind::LinkBack;
    if (raised) {
        Firing firing{event.outcome.serverId,
                      Labels(event),
                      {{QStringLiteral("summary"), AlarmEvents::WhatFailed(event)}},
                      event.outcome.time.isValid() ? event.outcome.time : m_clock->now()};
        // A second alarm under the same key replaces the entry and its start time. The end lies 4
        // × 60000 ms ahead, so an alert outlasts a few lost resends but expires four minutes after
        // the last one that arrived.
        const Firing &stored = m_firing.insert_or_assign(key, std::move(firing)).first->second;
        send({alert(stored, m_clock->now().addMSecs(qint64(ResendMs) * ResendsAhead))});
    } else if (ended) {
        const auto found = m_firing.find(key);
        // No alert was raised under this key since the client was created, or it has already
        // ended, so there is nothing to close.
        if (found == m_firing.end())
            return;
        const QDateTime end = event.outcome.time.isValid() ? event.outcome.time : m_clock->now();
        // Uses the stored labels and start, not the event's: a server renamed since its alarm
        // would otherwise give other labels and leave the first alert firing. send serializes at
        // once, so the entry can be erased afterwards.
        send({alert(found->second, end)});
        m_firing.erase(found);
    }
}

// Puts all the alerts into a single request with a common end. An entry with server id 0 is sent
// without asking m_quiet.
void AlertmanagerClient::ResendFiring()
{
    if (!IsOn() || m_firing.empty())
        return;
    const QDateTime end = m_clock->now().addMSecs(qint64(ResendMs) * ResendsAhead);
    QJsonArray alerts;
    for (const auto &[key, firing] : m_firing) {
        if (firing.serverId != 0 && m_quiet && m_quiet(firing.serverId))
            continue;
        alerts.append(alert(firing, end));
    }
    if (!alerts.isEmpty())
        send(alerts);
}

QJsonObject AlertmanagerClient::alert(const Firing &firing, const QDateTime &endsAt) const
{
    return {{QStringLiteral("labels"), firing.labels},
            {QStringLiteral("annotations"), firing.annotations},
            {QStringLiteral("startsAt"), rfc3339(firing.startsAt)},
            {QStringLiteral("endsAt"), rfc3339(endsAt)}};
}

void AlertmanagerClient::send(const QJsonArray &alerts)
{
    m_waiting.push_back(QJsonDocument(alerts).toJson(QJsonDocument::Compact));
    callNext();
}

// A call reads the answer's head only, so an answer without end costs nothing.
void AlertmanagerClient::callNext()
{
    // The callback needs the call's pointer, which exists only after the constructor returns, so
    // both share a QPointer that is filled in then. It doesn't own the call; the client does, as
    // its parent.
    while (m_calls < MaxCallsAtOnce && !m_waiting.empty() && IsOn()) {
        ++m_calls;
        // The call ends from the event loop, never inside its constructor.
        auto call = std::make_shared<QPointer<WebhookCall>>();
        *call = new WebhookCall(
            m_url, m_waiting.front(), TimeoutMs,
            [this, call](const WebhookCall::Outcome &outcome) {
                if (*call)
                    (*call)->deleteLater();
                // The slot is freed before callNext runs, or the next waiting document would find
                // it taken. A failed document isn't queued again: a firing alert returns with the
                // next resend, and an ended one runs out at the end last sent.
                --m_calls;
                if (!outcome.delivered)
                    fail(outcome.status ? QStringLiteral("HTTP %1").arg(outcome.status)
                                        : outcome.why);
                emit answered(outcome.status);
                callNext();
            },
            this);
        m_waiting.pop_front();
    }
}

// Failures within LogIntervalMs of the last logged one are dropped without a count. User info and
// path are left out of the line, and Start has already cleared the query and fragment.
void AlertmanagerClient::fail(const QString &why)
{
    const qint64 now = m_clock->monotonicMs();
    if (!m_log || (m_lastLogMs >= 0 && now - m_lastLogMs < LogIntervalMs))
        return;
    m_lastLogMs = now;
    m_log(QCoreApplication::translate("MetricsEndpoint", "Alertmanager %1 未接受告警: %2")
              .arg(m_url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath).toString(), why));
}
