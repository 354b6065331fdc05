#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The skin folder Skin/ in the program folder and the skin files in it.

// The program folder followed by "Skin/".
QString SkinFolder();

// Names of the regular files in the skin folder (hidden ones included, subfolders not
// entered), in the order a case-insensitive file system keeps them: by name with letters
// compared in upper case. Empty for an empty or missing folder.
QStringList SkinFileNames();

// The path of a skin file in the skin folder; nullopt for a name that would leave the
// folder (a separator, "." or "..") or an empty one.
std::optional<QString> SkinFilePath(const QString &fileName);
