#pragma once

#include <QDateTime>
#include <map>
#include <optional>

// Servers silenced by the user for a while or until unmuted, one server or all at once.
// Kept in the settings file ([MUTE] MUTES=id@time;…), so they survive a restart without
// touching the server database; a mute that has ended is dropped when next saved.
class AlarmMutes final
{
public:
    static constexpr int AllServers = 0;

    // An invalid time mutes until unmuted.
    void mute(int serverId, const QDateTime &until);
    void unmute(int serverId);
    // When the server's silence ends (its own mute or the one of all, whichever lasts
    // longer): an invalid time for until unmuted, nullopt when it is not muted at `now`.
    std::optional<QDateTime> mutedUntil(int serverId, const QDateTime &now) const;
    // The mutes in force at `now`, by server (AllServers for all).
    std::map<int, QDateTime> active(const QDateTime &now) const;

    // Reads and writes the program folder's settings file.
    void load();
    void save(const QDateTime &now) const;

private:
    std::map<int, QDateTime> m_until; // by server ID; invalid: until unmuted
};
