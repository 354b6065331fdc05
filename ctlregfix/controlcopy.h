#pragma once

#include <QString>

// Copies source to target, replacing a file of that name. The copy is written beside the
// target and renamed over it, so a program that has the old file loaded keeps it intact
// and a failed copy leaves the old file as it was. Returns whether the copy is in place.
bool CopyControl(const QString &source, const QString &target);
