#pragma once

#include <QString>
#include <QtGlobal>

// The largest control that is copied; a control file is a few megabytes at most.
inline constexpr qint64 MaxControlBytes = 64 * 1024 * 1024;

// Copies source to target, replacing a file of that name. The copy is written beside the
// target and renamed over it, so a program that has the old file loaded keeps it intact
// and a failed copy leaves the old file as it was. Only a regular file (after following
// links) of at most MaxControlBytes is copied. Returns whether the copy is in place.
bool CopyControl(const QString &source, const QString &target);

// The same on a thread of its own, letting the caller's events run meanwhile, so a window
// stays responsive during a long copy.
bool CopyControlLettingEventsRun(const QString &source, const QString &target);
