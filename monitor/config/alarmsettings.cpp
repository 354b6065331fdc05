/*
 * Turns the [ALARM] section into an AlarmSettings and tells whether a maintenance window covers a
 * given time. The parsing helpers return nullopt for an unusable value; ReadAlarmSettings then
 * keeps the default, or drops the window, and adds a message to `refused`, so one bad key does not
 * stop the others. MaintenanceWindow::parse reduces the text to day bits and minutes after
 * midnight, and covers works on those fields alone.
 */
#include "config/alarmsettings.h"

#include "config/moduleini.h"
#include "config/profilefile.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

constexpr int MinutesPerDay = 24 * 60;
// The seven low bits, Monday to Sunday.
constexpr int AllDays = 0x7f;
constexpr int MaxRecover = 100;
// One week, 10080 minutes.
constexpr int MaxRemindMinutes = 7 * MinutesPerDay;

// Expects lower case, which parse provides. "sat,sun" gives bits 5 and 6, 32 + 64 = 96. A repeated
// day changes nothing, while an empty part or "daily" within a list makes the whole text unusable.
std::optional<int> dayBits(const QString &days)
{
    static const QStringList names = QStringLiteral("mon,tue,wed,thu,fri,sat,sun").split(u',');
    if (days == u"daily")
        return AllDays;
    int bits = 0;
    for (const QString &day : days.split(u',')) {
        const qsizetype index = names.indexOf(day);
        if (index < 0)
            return std::nullopt;
        bits |= 1 << index;
    }
    return bits;
}

// An empty list means every server and is a valid result, unlike nullopt. "12,,14", an ID of 0 and
// a number too large for int are all refused.
std::optional<QList<int>> serverIdList(const QString &text)
{
    QList<int> ids;
    if (text.isEmpty())
        return ids;
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids << id;
    }
    return ids;
}

// A whole number in [low, high], or the default when the key is missing.
std::optional<int> boundedInt(const ProfileFile &file, QStringView key, int fallback, int low,
                              int high)
{
    // A blank value counts as missing. For REMIND that gives 0, while 10081 is above the limit and
    // gives nullopt.
    const QString text = file.readString(AlarmKey::Section, key, QString(), 64).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<MaintenanceWindow> MaintenanceWindow::parse(const QString &text)
{
    // Server IDs are joined by commas without spaces: "12,14" matches, "12, 14" does not.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([a-z,]+)\s+(\d\d):(\d\d)-(\d\d):(\d\d)(?:\s+([0-9,]+))?\s*$)"));
    const QRegularExpressionMatch match = form.match(text.toLower());
    if (!match.hasMatch())
        return std::nullopt;
    // Takes the number of the hour's group; the minute's group follows it. 22:30 becomes 1350. As
    // 24:00 is refused, a period up to midnight ends at 00:00.
    const auto minute = [&](int hourGroup) {
        const int hours = match.captured(hourGroup).toInt();
        const int minutes = match.captured(hourGroup + 1).toInt();
        return hours < 24 && minutes < 60 ? std::optional(hours * 60 + minutes) : std::nullopt;
    };
    const auto days = dayBits(match.captured(1));
    const auto start = minute(2);
    const auto end = minute(4);
    const auto ids = serverIdList(match.captured(6));
    // Equal times are refused because covers would take them as crossing midnight and silence a
    // full 24 hours.
    if (!days || !start || !end || !ids || *start == *end)
        return std::nullopt;
    return MaintenanceWindow{*days, *start, *end, *ids};
}

// The start minute belongs to the period, the end minute does not. With "sat,sun 22:00-06:00",
// Monday 05:00 is covered as the morning after Sunday, but Saturday 05:00 is not, since Friday is
// not listed.
bool MaintenanceWindow::covers(const QDateTime &localTime, int serverId) const
{
    if (!serverIds.isEmpty() && !serverIds.contains(serverId))
        return false;
    const QTime time = localTime.time();
    const int minute = time.hour() * 60 + time.minute();
    const int day = localTime.date().dayOfWeek() - 1; // 0 Monday
    // Adding 7 keeps the day before Monday in range: -1 becomes 6, Sunday.
    const auto listed = [this](int weekday) { return (days >> ((weekday + 7) % 7)) & 1; };
    if (startMinute < endMinute)
        return listed(day) && minute >= startMinute && minute < endMinute;
    // Across midnight: the evening of a listed day or the morning after one.
    return (listed(day) && minute >= startMinute) || (listed(day - 1) && minute < endMinute);
}

AlarmSettings ReadAlarmSettings()
{
    const ProfileFile file(GetIniPath());
    AlarmSettings settings;
    const auto refuse = [&](QStringView key, const QString &value) {
        settings.refused << QCoreApplication::translate("AlarmSettings",
                                                        "[ALARM] %1=%2 无法使用，已忽略")
                                .arg(key, value);
    };
    if (const auto recover = boundedInt(file, AlarmKey::Recover, 1, 1, MaxRecover))
        settings.recoverAfter = *recover;
    else
        refuse(AlarmKey::Recover, file.readString(AlarmKey::Section, AlarmKey::Recover, {}, 64));
    if (const auto remind = boundedInt(file, AlarmKey::Remind, 0, 0, MaxRemindMinutes))
        settings.remindMinutes = *remind;
    else
        refuse(AlarmKey::Remind, file.readString(AlarmKey::Section, AlarmKey::Remind, {}, 64));
    settings.alertmanager =
        file.readString(AlarmKey::Section, AlarmKey::Alertmanager, QString(), 2048).trimmed();
    settings.checkAddress =
        file.readString(AlarmKey::Section, AlarmKey::Check, QString(), 256).trimmed();
    // The numbers may have gaps: MAINTENANCE3 is read even when MAINTENANCE2 is missing or blank.
    for (int n = 1; n <= AlarmKey::MaxMaintenanceWindows; ++n) {
        const QString key = AlarmKey::MaintenancePrefix.toString() + QString::number(n);
        const QString text = file.readString(AlarmKey::Section, key, QString(), 512);
        if (text.trimmed().isEmpty())
            continue;
        if (const auto window = MaintenanceWindow::parse(text))
            settings.maintenance << *window;
        else
            refuse(key, text);
    }
    return settings;
}
