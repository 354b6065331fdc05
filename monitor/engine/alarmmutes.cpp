/*
 * Keeps a map from server ID to the end of its mute and answers whether a server is silent at a
 * given time. Entries stay in the map after their time has passed: queries skip them and a save
 * leaves them out. Changes reach the settings file when save() is called, and load() replaces the
 * whole map from it.
 */
#include "engine/alarmmutes.h"

#include "config/moduleini.h"
#include "config/profilefile.h"
#include "table/isotime.h"

#include <QStringList>

namespace {

constexpr QStringView Section = u"MUTE";
constexpr QStringView Key = u"MUTES";
constexpr QStringView Forever = u"forever";
constexpr int MaxTextBytes = 65536;

bool inForce(const QDateTime &until, const QDateTime &now)
{
    // An invalid time means no end. A mute whose end equals now is over.
    return !until.isValid() || until > now;
}

} // namespace

void AlarmMutes::mute(int serverId, const QDateTime &until)
{
    m_until[serverId] = until;
}

void AlarmMutes::unmute(int serverId)
{
    m_until.erase(serverId);
}

std::optional<QDateTime> AlarmMutes::mutedUntil(int serverId, const QDateTime &now) const
{
    std::optional<QDateTime> result;
    for (const int id : {serverId, int(AllServers)}) {
        const auto found = m_until.find(id);
        if (found == m_until.end() || !inForce(found->second, now))
            continue;
        const QDateTime &until = found->second;
        // The later end wins: own mute to 10:00 and all servers to 12:00 gives 12:00. Once the
        // result is an invalid time, nothing outlasts it.
        if (!result || (result->isValid() && (!until.isValid() || until > *result)))
            result = until;
    }
    return result;
}

std::map<int, QDateTime> AlarmMutes::active(const QDateTime &now) const
{
    std::map<int, QDateTime> result;
    for (const auto &[id, until] : m_until)
        if (inForce(until, now))
            result.emplace(id, until);
    return result;
}

void AlarmMutes::load()
{
    m_until.clear();
    const QString text = ProfileFile(GetIniPath()).readString(Section, Key, {}, MaxTextBytes);
    for (const QString &entry : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype at = entry.indexOf(u'@');
        bool ok = false;
        const int id = entry.left(at).trimmed().toInt(&ok);
        // "7@forever" gives ID 7; an entry with no @, a non-numeric ID or a negative one is
        // skipped and the rest still load.
        if (at < 0 || !ok || id < 0)
            continue;
        const QString until = entry.mid(at + 1).trimmed();
        if (until == Forever)
            m_until[id] = QDateTime();
        else if (const auto time = IsoTime::parse(until))
            m_until[id] = *time;
    }
}

void AlarmMutes::save(const QDateTime &now) const
{
    QStringList entries;
    for (const auto &[id, until] : active(now))
        entries << QString::number(id) + u'@'
                       + (until.isValid() ? IsoTime::format(until) : Forever.toString());
    ProfileFile(GetIniPath()).writeString(Section, Key, entries.join(u';'));
}
