#pragma once

#include <QStringView>

// How many echoes a task run sends each server and how far apart, from the [PING] keys of
// the settings file. One echo (the default) is the monitor's classic behaviour; several
// give a loss share and a spread per run. Reading never writes a default back.
namespace PingKey {
inline constexpr QStringView Section = u"PING";
inline constexpr QStringView Count = u"COUNT";
inline constexpr QStringView Spacing = u"SPACING";
inline constexpr int DefaultCount = 1;
inline constexpr int DefaultSpacingMs = 20;
// Values beyond these are taken as these: a run holds every echo of every server at
// once, and a second between two echoes of one server is already far apart.
inline constexpr int MaxCount = 100;
inline constexpr int MinSpacingMs = 1;
inline constexpr int MaxSpacingMs = 1000;
} // namespace PingKey

struct PingSettings
{
    int count = PingKey::DefaultCount;         // echoes per server and run
    int spacingMs = PingKey::DefaultSpacingMs; // between one server's echoes
};

// Reads the keys from the program folder's settings file; a count below 1 is 1.
PingSettings ReadPingSettings();
