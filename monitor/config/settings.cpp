/*
 * Ties each program value to its section and key and converts it on the way to and from the
 * settings file. Integer reads pass on nullopt for a number beyond 16 bits, which leaves the
 * fallback to the caller. Window sizes and column widths are kept in twips, and no state is held
 * between calls.
 */
#include "config/settings.h"

#include "config/moduleini.h"

#include <cmath>

std::optional<qint16> ReadIntSetting(const IntSettingKey &key)
{
    return ReadIniInt(key.section.toString(), key.key.toString(), key.defaultValue);
}

void WriteIntSetting(const IntSettingKey &key, qint32 value)
{
    WriteIniInt(key.section.toString(), key.key.toString(), value);
}

void WriteSettingText(const IntSettingKey &key, const QString &text)
{
    WriteIniString(key.section.toString(), key.key.toString(), text);
}

void ReadMonitorSettings(MonitorSettings &settings)
{
    // With ITIMERN=40000, above 32767, the read gives nullopt: iTimerN stays as it was and the
    // keys below are still read.
    if (const auto v = ReadIntSetting(SettingsKey::TimerN))
        settings.iTimerN = *v;
    if (const auto v = ReadIntSetting(SettingsKey::ReplyLim))
        settings.iReplyLim = *v;
    if (const auto v = ReadIntSetting(SettingsKey::PingLim))
        settings.iPingLim = *v;
    if (const auto v = ReadIntSetting(SettingsKey::PlaySnd))
        settings.bPlaySnd = *v;
    if (const auto v = ReadIntSetting(SettingsKey::TimeOut))
        settings.iTimeOut = *v;
    // Replaced without a check, since ReadPingSettings clamps its numbers and has no failure
    // result.
    settings.ping = ReadPingSettings();
}

namespace {

std::optional<qint16> readSize(QStringView key, int defaultPixels, double twipsPerPixel)
{
    // At 15 twips per pixel, 600 pixels give a default of 9000.
    return ReadIniInt(SettingsSection::Setting.toString(), key.toString(),
                      qint32(std::lround(defaultPixels * twipsPerPixel)));
}

} // namespace

std::optional<qint16> ReadMainHeightTwips(double twipsPerPixelY)
{
    return readSize(SettingsKey::MainHeight, SettingsKey::DefaultMainHeightPixels, twipsPerPixelY);
}

std::optional<qint16> ReadMainWidthTwips(double twipsPerPixelX)
{
    return readSize(SettingsKey::MainWidth, SettingsKey::DefaultMainWidthPixels, twipsPerPixelX);
}

void WriteMainSizeTwips(double heightTwips, double widthTwips)
{
    const QString section = SettingsSection::Setting.toString();
    // Stored as text because a size may have a fraction, which WriteIniInt cannot take.
    WriteIniString(section, SettingsKey::MainHeight.toString(), SingleText(heightTwips));
    WriteIniString(section, SettingsKey::MainWidth.toString(), SingleText(widthTwips));
}

QString ColumnWidthKey(int column)
{
    return QStringLiteral("LSTRESULT%1").arg(column);
}

std::optional<qint16> ReadColumnTwips(int column)
{
    return ReadIniInt(SettingsSection::Setting.toString(), ColumnWidthKey(column),
                      SettingsKey::DefaultColumnTwips);
}

void WriteColumnTwips(int column, double twips)
{
    // In the default rounding mode 1000.5 becomes 1000 and 1001.5 becomes 1002.
    const double whole = std::nearbyint(twips); // halves to even
    // The comparison is also false for NaN and infinity, so the cast, undefined for values outside
    // qint32, is never reached with them.
    if (std::fabs(whole) < 2147483647.0)
        WriteIniInt(SettingsSection::Setting.toString(), ColumnWidthKey(column), qint32(whole));
}

QString ReadSkinName()
{
    return ReadIniString(SettingsSection::Setup.toString(), SettingsKey::Skin.toString(),
                         SettingsKey::DefaultSkin.toString());
}

void WriteSkinName(const QString &fileName)
{
    WriteIniString(SettingsSection::Setup.toString(), SettingsKey::Skin.toString(), fileName);
}

QString SingleText(double value)
{
    // The cast to float drops digits beyond single precision. The 'g' format omits trailing zeros,
    // so 9000.0 gives "9000", but it turns to an exponent from 10000000 up: 12345678 gives
    // "1.234568e+07".
    return QString::number(double(float(value)), 'g', 7);
}
