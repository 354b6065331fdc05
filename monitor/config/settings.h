#pragma once

#include "config/pingsettings.h"

#include <QString>
#include <QStringView>
#include <optional>

// The keys of the settings file, their sections and defaults, and how the program's
// values are read from and written to them. The main window and the settings dialog
// both go through here, so each key and default is written down once.

namespace SettingsSection {
inline constexpr QStringView Setting = u"SETTING";
inline constexpr QStringView Setup = u"SETUP";
} // namespace SettingsSection

// An integer key with its section and the default used when it is missing.
struct IntSettingKey
{
    QStringView section;
    QStringView key;
    qint32 defaultValue;
};

namespace SettingsKey {
inline constexpr IntSettingKey TimerN{SettingsSection::Setting, u"ITIMERN", 30};
inline constexpr IntSettingKey ReplyLim{SettingsSection::Setting, u"IREPLYLIM", 5};
inline constexpr IntSettingKey PingLim{SettingsSection::Setting, u"IPINGLIM", 5};
inline constexpr IntSettingKey PlaySnd{SettingsSection::Setup, u"PLAYSND", 1};
inline constexpr IntSettingKey TimeOut{SettingsSection::Setup, u"ITIMEOUT", 10000};
inline constexpr QStringView MainHeight = u"MAINHEIGHT";
inline constexpr QStringView MainWidth = u"MAINWIDTH";
inline constexpr QStringView Skin = u"SKIN";
inline constexpr QStringView DefaultSkin = u"skinh.she";
// The main window's size when the file holds none, in pixels.
inline constexpr int DefaultMainHeightPixels = 600;
inline constexpr int DefaultMainWidthPixels = 800;
// A result-list column's width when the file holds none, in twips.
inline constexpr qint32 DefaultColumnTwips = 1000;
} // namespace SettingsKey

// The monitoring options the program runs with. Zero until the settings file has been
// read.
struct MonitorSettings
{
    double iTimerN = 0;   // seconds of countdown between task runs
    double iReplyLim = 0; // socket failures that raise an alarm
    qint16 iPingLim = 0;  // ping failures that raise an alarm
    qint16 bPlaySnd = 0;  // nonzero: play the alert sound
    qint16 iTimeOut = 0;  // socket time-out of a task run, ms
    PingSettings ping;    // echoes per server and run
};

// Reads one integer key; nullopt when its value does not fit 16 bits.
std::optional<qint16> ReadIntSetting(const IntSettingKey &key);
void WriteIntSetting(const IntSettingKey &key, qint32 value);
// Writes a text under an integer key as it stands (the settings dialog keeps what was
// typed there).
void WriteSettingText(const IntSettingKey &key, const QString &text);

// Each option is read on its own: one that does not fit keeps its value in `settings`;
// the [PING] keys are read with them.
void ReadMonitorSettings(MonitorSettings &settings);

// Window height and width in twips; the default is the design size at this screen's
// twips per pixel, rounded.
std::optional<qint16> ReadMainHeightTwips(double twipsPerPixelY);
std::optional<qint16> ReadMainWidthTwips(double twipsPerPixelX);
// Written as single-precision decimal text, no decimal point for a whole number.
void WriteMainSizeTwips(double heightTwips, double widthTwips);

// "LSTRESULT1" … "LSTRESULT13".
QString ColumnWidthKey(int column);
std::optional<qint16> ReadColumnTwips(int column);
// Rounded to the nearest whole twip, halves to even; a width beyond the 32-bit range is
// not written.
void WriteColumnTwips(int column, double twips);

// The chosen skin's file name; a missing or empty value writes and returns the default.
QString ReadSkinName();
void WriteSkinName(const QString &fileName);

// Decimal text of a size in the settings file: single precision, shortest form.
QString SingleText(double value);
