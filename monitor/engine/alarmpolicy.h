#pragma once

#include "config/alarmsettings.h"
#include "engine/alarmevent.h"
#include "engine/alarmmutes.h"
#include "table/clock.h"

#include <QList>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

// Decides when the monitor notifies, between the run's results and every notifier
// (balloon, sound and blink through the screen; webhook, Alertmanager and log lines
// through the listeners). Colours and counts are not its business: they show every
// failure as it happens.
//
// One alarm per outage of a probe, ended by a recovery only after `recoverAfter` correct
// outcomes in a row; a reminder every `remindMinutes` while the outage lasts. A server
// that is muted, in a maintenance window or behind the monitor's own broken network
// raises nothing; when that ends while it still fails, its alarm goes out then. The
// monitor's own network is judged per server, by the kernel's route to its address and
// the probe's "network unreachable", and its loss and return are one notice each.
class AlarmPolicy final
{
public:
    using Listener = std::function<void(const AlarmEvent &)>;
    using Balloon = std::function<void(const QString &text, const QString &title)>;

    explicit AlarmPolicy(const Clock &clock = Clock::system());

    void setClock(const Clock &clock) { m_clock = &clock; }
    const Clock &clock() const { return *m_clock; }
    void configure(const AlarmSettings &settings);
    int recoverAfter() const { return m_recoverAfter; }

    // Returns the listener's handle for removeListener.
    int addListener(Listener listener);
    void removeListener(int handle);
    void setBalloon(Balloon balloon) { m_balloon = std::move(balloon); }

    // Mutes: change them through here, so they are saved at once.
    AlarmMutes &mutes() { return m_mutes; }
    void mute(int serverId, const QDateTime &until);
    void unmute(int serverId);
    // Muted or inside a maintenance window now.
    bool isQuiet(int serverId) const;
    bool inMaintenance(int serverId) const;

    // The own network. A run starts with the servers the kernel has no route to (by
    // server ID, with the reason); a probe finding its network unreachable adds one.
    void runStarted(std::unordered_map<int, QString> noRoute);
    void pathDown(int serverId, const QString &reason);
    bool isPathDown(int serverId) const { return m_pathDown.count(serverId) != 0; }
    bool linkDown() const { return m_linkDown; }
    void runFinished();
    // The address of [ALARM] CHECK, echoed in every run: while it goes unanswered, every
    // server but the loopback ones is taken for behind the monitor's own lost network.
    const QString &checkAddress() const { return m_checkAddress; }
    void checkAnswered(bool answered) { m_checkFailing = !answered; }
    bool checkFailing() const { return m_checkFailing; }

    // Whether a server whose count reaches its threshold now shows the balloon.
    bool mayAlarm(int serverId, AlarmEvent::Probe probe) const;
    // An outcome of the run; marks it as the monitor's own outage when its path is down.
    void rowOutcome(RowOutcome &outcome);

    // The text of a server's balloon, as the row's status shows the outcome.
    static QString BalloonText(const RowOutcome &outcome);
    static QString BalloonTitle(AlarmEvent::Probe probe);
    // A balloon's text from a row's address and its stored status, in the program's language.
    static QString ShownBalloonText(const QString &address, const QString &status);

private:
    struct Track
    {
        bool inAlarm = false;
        bool notified = false; // the alarm went out (it may still be held back)
        int goodStreak = 0;
        QDateTime since;
        qint64 lastNoticeMs = 0;
        RowOutcome last;
    };
    void update(AlarmEvent::Probe probe, bool thresholdReached, bool succeeded, bool failed,
                const RowOutcome &outcome);
    void raise(Track &track, AlarmEvent::Probe probe, const RowOutcome &outcome);
    bool allowed(int serverId) const;
    void emitEvent(AlarmEvent event);
    void remind();
    void linkNotice(AlarmEvent::Kind kind, const QString &reason, const QString &shown);
    static qint64 key(int serverId, AlarmEvent::Probe probe);

    const Clock *m_clock;
    int m_recoverAfter = 1;
    qint64 m_remindMs = 0;
    QList<MaintenanceWindow> m_maintenance;
    AlarmMutes m_mutes;
    std::map<qint64, Track> m_tracks;            // ordered: reminders go out by server
    std::unordered_map<int, QString> m_pathDown; // this run's, by server ID
    bool m_linkDown = false;
    QString m_checkAddress;
    bool m_checkFailing = false;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextHandle = 1;
    Balloon m_balloon;
};
