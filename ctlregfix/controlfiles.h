#pragma once

#include <QString>
#include <QStringList>

// Whether path is a regular file, after following symbolic links.
bool IsRegularFile(const QString &path);

// Names of the regular files (after following symbolic links) in folder that match "*.ocx" without
// regard to case, sorted by name without regard to case (names differing only in case keep a fixed
// order).
QStringList ListControlFiles(const QString &folder);
