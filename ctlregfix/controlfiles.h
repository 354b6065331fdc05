#pragma once

#include <QString>
#include <QStringList>

// Names of the regular files in folder that match "*.ocx" without regard to case, sorted
// by name without regard to case (names differing only in case keep a fixed order).
QStringList ListControlFiles(const QString &folder);
