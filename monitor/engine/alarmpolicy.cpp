/*
 * Turns the outcomes of each run into notices. runStarted() sets which servers have no path,
 * rowOutcome() feeds each probe's result into a track kept per server and probe, and runFinished()
 * reports a returned network and sends reminders. Events go to the listeners with stored texts,
 * while the balloon gets translated ones. A silenced server's track still advances, so its alarm
 * can go out later.
 */
#include "engine/alarmpolicy.h"

#include "table/celltexts.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {

// Balloon texts, translated where shown; the events keep the stored texts.
const char *const OwnLinkDownTitle = QT_TRANSLATE_NOOP("Alarm", "本机网络不可用");
const char *const OwnLinkBackTitle = QT_TRANSLATE_NOOP("Alarm", "本机网络已恢复");
const char *const RemindTitle = QT_TRANSLATE_NOOP("Alarm", "注意:服务器仍然异常");
const char *const PathsDownReason = QT_TRANSLATE_NOOP("Alarm", "%1（%2台服务器无法到达）");

QString shownText(const char *source)
{
    return QCoreApplication::translate("Alarm", source);
}

// A reason reads "address:why"; the why part may be one of the engine's stored texts.
QString shownReason(const QString &stored)
{
    // Tries the text after each colon in turn, because an address may contain colons itself: for
    // "::1:why" the first two cuts match no known text and the third leaves "why". With no match
    // the whole text is looked up.
    for (qsizetype at = stored.indexOf(u':'); at >= 0; at = stored.indexOf(u':', at + 1)) {
        const QString why = stored.mid(at + 1);
        if (const QString shown = ShownCellText(why); shown != why)
            return stored.left(at + 1) + shown;
    }
    return ShownCellText(stored);
}
// A reminder balloon lists this many servers and counts the rest.
constexpr int RemindBalloonLines = 10;

bool socketSucceeded(const RowOutcome &o)
{
    return o.socket == SocketOutcome::Ok;
}

// A row skipped because its previous attempt has timed out since carries that time-out's
// text: the list counted it as one more failure, and its balloon may show with it. A row
// whose earlier attempt goes on has no text and says nothing.
bool socketFailed(const RowOutcome &o)
{
    if (o.socket == SocketOutcome::NotProbed)
        return !o.socketText.isEmpty();
    return o.socket != SocketOutcome::Ok;
}

// A row skipped or an echo not sent says nothing either way.
bool echoAnswered(const RowOutcome &o)
{
    return o.pingSent && o.pingMs.has_value();
}

bool echoLost(const RowOutcome &o)
{
    return o.pingSent && !o.pingMs.has_value();
}

// Whole minutes, rounded down: 119999 ms shows as 1.
QString minutesText(qint64 ms)
{
    return QCoreApplication::translate("Alarm", "%1分钟").arg(ms / 60000);
}

} // namespace

AlarmPolicy::AlarmPolicy(const Clock &clock)
    : m_clock(&clock)
{}

void AlarmPolicy::configure(const AlarmSettings &settings)
{
    // At least one correct outcome is needed to end an outage, and a reminder interval of zero or
    // less becomes 0, which remind() takes as off. 5 minutes become 300000 ms.
    m_recoverAfter = std::max(1, settings.recoverAfter);
    m_remindMs = qint64(std::max(0, settings.remindMinutes)) * 60000;
    m_maintenance = settings.maintenance;
    // A failure seen at the old address says nothing about the new one.
    if (settings.checkAddress != m_checkAddress)
        m_checkFailing = false;
    m_checkAddress = settings.checkAddress;
}

void AlarmPolicy::mute(int serverId, const QDateTime &until)
{
    m_mutes.mute(serverId, until);
    m_mutes.save(m_clock->now());
}

void AlarmPolicy::unmute(int serverId)
{
    m_mutes.unmute(serverId);
    // The loop walks the copy returned by active(), so erasing from the mutes inside it is fine.
    // The save comes last and writes the list once.
    if (serverId == AlarmMutes::AllServers) {
        // "Unmute all" lifts every silence, not only the one of all servers.
        for (const auto &[id, until] : m_mutes.active(m_clock->now()))
            m_mutes.unmute(id);
    }
    m_mutes.save(m_clock->now());
}

bool AlarmPolicy::inMaintenance(int serverId) const
{
    const QDateTime local = m_clock->now().toLocalTime();
    for (const MaintenanceWindow &window : m_maintenance)
        if (window.covers(local, serverId))
            return true;
    return false;
}

bool AlarmPolicy::isQuiet(int serverId) const
{
    return m_mutes.mutedUntil(serverId, m_clock->now()).has_value() || inMaintenance(serverId);
}

bool AlarmPolicy::allowed(int serverId) const
{
    return !isPathDown(serverId) && !isQuiet(serverId);
}

qint64 AlarmPolicy::key(int serverId, AlarmEvent::Probe probe)
{
    // Gives each probe of a server its own key with both side by side: server 7 has 14 for the
    // socket and 15 for the ping. remind() reads the probe back from the lowest bit.
    return qint64(serverId) * 2 + (probe == AlarmEvent::Probe::Ping ? 1 : 0);
}

void AlarmPolicy::runStarted(std::unordered_map<int, QString> noRoute)
{
    // Replaces the last run's set, so a server whose path has returned drops out here. The return
    // is not announced yet, since a probe of this run may still find the network unreachable.
    m_pathDown = std::move(noRoute);
    if (m_pathDown.empty() || m_linkDown)
        return;
    const QString &first = m_pathDown.begin()->second;
    const QString count = QString::number(m_pathDown.size());
    linkNotice(AlarmEvent::Kind::LinkDown, QString::fromUtf8(PathsDownReason).arg(first, count),
               shownText(PathsDownReason).arg(shownReason(first), count));
}

void AlarmPolicy::pathDown(int serverId, const QString &reason)
{
    // emplace keeps the first reason when the server is already in the set. Further servers lost
    // while the link is down add no second notice.
    m_pathDown.emplace(serverId, reason);
    if (!m_linkDown)
        linkNotice(AlarmEvent::Kind::LinkDown, reason, shownReason(reason));
}

void AlarmPolicy::runFinished()
{
    // The link counts as back after a whole run in which no server lacked a path.
    if (m_linkDown && m_pathDown.empty())
        linkNotice(AlarmEvent::Kind::LinkBack, QString(), QString());
    remind();
}

void AlarmPolicy::linkNotice(AlarmEvent::Kind kind, const QString &reason, const QString &shown)
{
    // Set before the balloon and the listeners are called, so that a listener asking linkDown()
    // gets the new state.
    m_linkDown = kind == AlarmEvent::Kind::LinkDown;
    AlarmEvent event;
    event.kind = kind;
    event.reason = reason;
    event.outcome.name = QStringLiteral("qorvinmon");
    event.outcome.address = QSysInfo::machineHostName();
    event.outcome.time = m_clock->now();
    event.outcome.socketText = reason;
    if (m_balloon)
        m_balloon(m_linkDown ? shown
                             : QCoreApplication::translate("Alarm", "所有服务器的网络路径均已恢复"),
                  shownText(m_linkDown ? OwnLinkDownTitle : OwnLinkBackTitle));
    emitEvent(std::move(event));
}

// Must be asked before rowOutcome() gets the same outcome: that call sets inAlarm, and the new
// outage's own balloon would then be held back. An outage still held back also gets false here,
// because update() shows its balloon itself.
bool AlarmPolicy::mayAlarm(int serverId, AlarmEvent::Probe probe) const
{
    if (!allowed(serverId))
        return false;
    // An outage not yet ended by enough correct replies has had its alarm.
    const auto found = m_tracks.find(key(serverId, probe));
    return found == m_tracks.end() || !found->second.inAlarm;
}

void AlarmPolicy::rowOutcome(RowOutcome &outcome)
{
    // Set before the updates, because the events they send carry a copy of the outcome.
    outcome.ownOutage = isPathDown(outcome.serverId);
    update(AlarmEvent::Probe::Socket, outcome.socketAlarm, socketSucceeded(outcome),
           socketFailed(outcome), outcome);
    update(AlarmEvent::Probe::Ping, outcome.pingAlarm, echoAnswered(outcome), echoLost(outcome),
           outcome);
}

// Moves one probe's track by one outcome. An outcome that neither succeeded nor failed changes
// nothing, so a skipped row neither breaks a streak of correct replies nor adds to it.
void AlarmPolicy::update(AlarmEvent::Probe probe, bool thresholdReached, bool succeeded,
                         bool failed, const RowOutcome &outcome)
{
    Track &track = m_tracks[key(outcome.serverId, probe)];
    if (succeeded) {
        // With recoverAfter 3, two correct replies and then a failure put the streak back to 0,
        // and three more are needed to end the outage.
        if (!track.inAlarm || ++track.goodStreak < m_recoverAfter)
            return;
        track.inAlarm = false;
        // An outage that stayed silenced from start to end closes without a recovery, since no
        // alarm was sent for it.
        if (track.notified) {
            AlarmEvent event{AlarmEvent::Kind::Recovery, probe, outcome};
            event.downForMs = track.since.msecsTo(outcome.time);
            emitEvent(std::move(event));
        }
        return;
    }
    if (failed)
        track.goodStreak = 0;
    if (!thresholdReached || !failed)
        return;
    // Kept fresh on each failure past the threshold, so a reminder carries the latest such
    // outcome.
    track.last = outcome;
    if (!track.inAlarm) {
        track.inAlarm = true;
        track.notified = false;
        // The outage is timed from the outcome that reached the threshold, even if the alarm goes
        // out later.
        track.since = outcome.time;
        // No balloon here: MonitorEngine::checkState shows it when the count meets the limit.
        if (allowed(outcome.serverId))
            raise(track, probe, outcome);
    } else if (!track.notified && allowed(outcome.serverId)) {
        // The silence ended while the server still fails: its alarm goes out now, and
        // the threshold that showed the balloon has long passed.
        raise(track, probe, outcome);
        if (m_balloon)
            m_balloon(BalloonText(outcome), BalloonTitle(probe));
    }
}

void AlarmPolicy::raise(Track &track, AlarmEvent::Probe probe, const RowOutcome &outcome)
{
    track.notified = true;
    // Reminders are spaced by the monotonic clock, so setting the system time neither hurries nor
    // delays them. The first is due a full interval after the alarm.
    track.lastNoticeMs = m_clock->monotonicMs();
    emitEvent(AlarmEvent{AlarmEvent::Kind::Alarm, probe, outcome});
}

void AlarmPolicy::remind()
{
    if (m_remindMs <= 0)
        return;
    const qint64 nowMs = m_clock->monotonicMs();
    const QDateTime now = m_clock->now();
    QStringList lines;
    for (auto &[k, track] : m_tracks) {
        // A silenced server's notice time is left alone, so an overdue reminder goes out at the
        // end of the first run after the silence.
        if (!track.inAlarm || !track.notified || nowMs - track.lastNoticeMs < m_remindMs
            || !allowed(track.last.serverId))
            continue;
        track.lastNoticeMs = nowMs;
        const auto probe = k % 2 ? AlarmEvent::Probe::Ping : AlarmEvent::Probe::Socket;
        AlarmEvent event{AlarmEvent::Kind::Reminder, probe, track.last};
        // The duration uses the wall clock, because the start of the outage is a wall clock time.
        event.downForMs = track.since.msecsTo(now);
        lines << QCoreApplication::translate("Alarm", "%1 IP:%2 已异常%3")
                     .arg(track.last.name, track.last.address, minutesText(event.downForMs));
        emitEvent(std::move(event));
    }
    if (lines.isEmpty() || !m_balloon)
        return;
    // Sorted before cutting, so the ten lines kept are the first by text. With 12 due, ten are
    // listed and the last line counts 2 more; the listeners have had all 12 events.
    lines.sort();
    const qsizetype more = lines.size() - RemindBalloonLines;
    if (more > 0) {
        lines.resize(RemindBalloonLines);
        lines << QCoreApplication::translate("Alarm", "另有%1项").arg(more);
    }
    m_balloon(lines.join(QStringLiteral("\r\n")), shownText(RemindTitle));
}

int AlarmPolicy::addListener(Listener listener)
{
    m_listeners.emplace_back(m_nextHandle, std::move(listener));
    // Returns the handle just stored, then moves on, so handles are not reused after a removal.
    return m_nextHandle++;
}

void AlarmPolicy::removeListener(int handle)
{
    std::erase_if(m_listeners, [handle](const auto &entry) { return entry.first == handle; });
}

// Because the list is copied first, a listener removed during delivery still gets this event, and
// one added gets the next.
void AlarmPolicy::emitEvent(AlarmEvent event)
{
    // A copy: a listener may add or remove listeners.
    const auto listeners = m_listeners;
    for (const auto &[handle, listener] : listeners)
        listener(event);
}

QString AlarmPolicy::BalloonText(const RowOutcome &o)
{
    // The row's status as the engine wrote it for this outcome.
    QString status = o.socketText;
    // A correct reply, a wrong reply and a socket error are put into the stored wording; other
    // outcomes, such as a row not probed, show their text as it is.
    if (o.socket == SocketOutcome::Ok)
        status = StoredCellText(CellText::CorrectReply);
    else if (o.socket == SocketOutcome::WrongReply)
        status = StoredCellText(CellText::WrongReply, o.socketText);
    else if (o.socket == SocketOutcome::Error)
        status = StoredCellText(CellText::SocketError, o.socketText);
    return ShownBalloonText(o.address, status);
}

QString AlarmPolicy::ShownBalloonText(const QString &address, const QString &status)
{
    // The line break stays outside the texts: a catalogue keeps no carriage return.
    return QStringLiteral("IP:") + address + QStringLiteral("\r\n")
           + QCoreApplication::translate("Alarm", "状态:%1").arg(ShownCellText(status));
}

QString AlarmPolicy::BalloonTitle(AlarmEvent::Probe probe)
{
    return probe == AlarmEvent::Probe::Socket
               ? QCoreApplication::translate("Alarm", "注意:服务器测试返回异常")
               : QCoreApplication::translate("Alarm", "注意:服务器PING异常");
}
