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

// The readable name a skin file of the skin folder gives itself on its first line, after
// "/* qorvinmon skin:" and up to the first comma, full stop or the comment's end
// ("/* qorvinmon skin: dark, grey surfaces … */" is "dark"); empty when it gives none or
// is no skin.
QString SkinReadableName(const QString &fileName);

// The file name of the skin in use when it is a file of the skin folder, else the stored
// skin name (the built-in look shows while that file is missing).
QString SkinFileInUse();

// The path of a skin file in the skin folder; nullopt for a name that would leave the
// folder (a separator, "." or "..") or an empty one.
std::optional<QString> SkinFilePath(const QString &fileName);
