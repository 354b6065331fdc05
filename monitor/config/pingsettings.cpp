/*
 * Brings the two echo keys into their allowed ranges, so a caller gets usable numbers whatever the
 * file holds.
 */
#include "config/pingsettings.h"

#include "config/moduleini.h"
#include "config/profilefile.h"

#include <algorithm>

PingSettings ReadPingSettings()
{
    const ProfileFile file(GetIniPath());
    const qint64 count = file.readInt(PingKey::Section, PingKey::Count, PingKey::DefaultCount);
    const qint64 spacing =
        file.readInt(PingKey::Section, PingKey::Spacing, PingKey::DefaultSpacingMs);
    PingSettings settings;
    // Clamped while still 64 bits wide, then narrowed: 5000000000 becomes 100, and "abc" reads as
    // 0 and becomes 1.
    settings.count = int(std::clamp<qint64>(count, 1, PingKey::MaxCount));
    settings.spacingMs =
        int(std::clamp<qint64>(spacing, PingKey::MinSpacingMs, PingKey::MaxSpacingMs));
    return settings;
}
