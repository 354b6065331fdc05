/*
 * Reads and writes single settings, building the path and a ProfileFile for each access, so a new
 * base name or an edited file counts from the next call. A string read can also write: it stores
 * the default when it finds no value, which the integer read does not.
 */
#include "config/moduleini.h"

#include "config/profilefile.h"
#include "platform/apppath.h"

#include <limits>

namespace {

// The value buffer handed to the profile read: at most 143 bytes of value come back.
constexpr int ReadBufferSize = 144;

QString &iniBaseName()
{
    static QString name = QStringLiteral("VivUrireConfig");
    return name;
}

} // namespace

void SetIniBaseName(const QString &baseName)
{
    iniBaseName() = baseName;
}

QString GetIniPath()
{
    return GetAppPath() + iniBaseName() + QStringLiteral(".ini");
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue)
{
    const QString value =
        ProfileFile(GetIniPath()).readString(section, key, QString(), ReadBufferSize);
    if (value.isEmpty()) {
        WriteIniString(section, key, defaultValue);
        return defaultValue;
    }
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    return nul < 0 ? value : value.left(nul);
}

std::optional<qint16> ReadIniInt(const QString &section, const QString &key, qint32 defaultValue)
{
    // Read as 64 bits so that the range check sees the real size: 40000 gives nullopt, not a
    // wrapped negative number. The default passes the same check.
    const qint64 value = ProfileFile(GetIniPath()).readInt(section, key, defaultValue);
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(value);
}

void WriteIniString(const QString &section, const QString &key, const QString &value)
{
    ProfileFile(GetIniPath()).writeString(section, key, value);
}

void WriteIniInt(const QString &section, const QString &key, qint32 value)
{
    const QString number = QString::number(value);
    // The leading blank is harmless, as reading trims the value.
    WriteIniString(section, key, value >= 0 ? u' ' + number : number);
}
