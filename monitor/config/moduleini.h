#pragma once

#include <QString>
#include <optional>

// The settings file VivUrireConfig.ini in the program folder, read and written key by
// key with profile-file semantics. Nothing is cached: every call builds the path anew.

// Base name of the settings file; the main window sets it to "VivUrireConfig".
void SetIniBaseName(const QString &baseName);
QString GetIniPath();

// Value of the key (at most 143 bytes); when it yields nothing the default is written
// into the file and returned.
QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue);
// The number at the start of the value (0 when none), the default when the key is
// missing; nullopt when it does not fit 16 bits.
std::optional<qint16> ReadIniInt(const QString &section, const QString &key, qint32 defaultValue);
// Failures to write are not reported.
void WriteIniString(const QString &section, const QString &key, const QString &value);
// Written as " 30" (leading blank for zero or more) or "-5".
void WriteIniInt(const QString &section, const QString &key, qint32 value);
