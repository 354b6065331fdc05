#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The [ALARM] keys that decide when the monitor notifies: recoveries held back until a
// server has answered correctly several times, reminders of outages that last, and
// recurring maintenance windows that silence notices like a mute.
namespace AlarmKey {
inline constexpr QStringView Section = u"ALARM";
inline constexpr QStringView Recover = u"RECOVER";           // correct replies that end an alarm
inline constexpr QStringView Remind = u"REMIND";             // minutes between reminders, 0 = off
inline constexpr QStringView Alertmanager = u"ALERTMANAGER"; // http://host:9093, empty = off
// An address beyond this machine's own link (its router, say), echoed every run: while it
// does not answer, failing servers behind that link raise no alarm of their own.
inline constexpr QStringView Check = u"CHECK";
// MAINTENANCE1 … MAINTENANCE16: "daily 02:00-03:00" or "sat,sun 22:00-06:00 12,14"
// (days, a local period that may cross midnight, and server IDs; none = every server).
inline constexpr QStringView MaintenancePrefix = u"MAINTENANCE";
inline constexpr int MaxMaintenanceWindows = 16;
} // namespace AlarmKey

// A period of every listed weekday in local time.
struct MaintenanceWindow
{
    int days = 0;         // bit 0 Monday … bit 6 Sunday
    int startMinute = 0;  // minutes after midnight
    int endMinute = 0;    // before the start: the period ends the next day
    QList<int> serverIds; // empty: every server

    // "daily 02:00-03:00", "mon,fri 22:00-01:30 3,4"; nullopt for anything else.
    static std::optional<MaintenanceWindow> parse(const QString &text);
    // Whether the local time lies inside the period for this server.
    bool covers(const QDateTime &localTime, int serverId) const;
};

struct AlarmSettings
{
    int recoverAfter = 1;
    int remindMinutes = 0;
    QString alertmanager;
    QString checkAddress;
    QList<MaintenanceWindow> maintenance;
    QStringList refused; // messages naming values that could not be used
};

// Reads the keys from the program folder's settings file; nothing is written back.
AlarmSettings ReadAlarmSettings();
