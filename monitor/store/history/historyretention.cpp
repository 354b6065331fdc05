/*
 * Reads the three retention periods from the settings, each falling back to the default in
 * HistoryRetention.
 */
#include "store/history/historyretention.h"

#include "config/settings.h"

namespace {

constexpr QStringView Section = u"HISTORY";

int readPositive(QStringView key, int fallback)
{
    const auto value = ReadIntSetting(IntSettingKey{Section, key, fallback});
    // Zero and negative values are refused too: RAWHOURS=0 keeps 48 hours.
    return value && *value > 0 ? int(*value) : fallback;
}

} // namespace

HistoryRetention ReadHistoryRetention()
{
    HistoryRetention retention;
    retention.rawHours = readPositive(u"RAWHOURS", retention.rawHours);
    retention.hourlyDays = readPositive(u"HOURLYDAYS", retention.hourlyDays);
    retention.dailyDays = readPositive(u"DAILYDAYS", retention.dailyDays);
    return retention;
}
