#pragma once

#include <QString>

// The program folder with exactly one trailing '/'.
QString GetAppPath();

// folder + '/', then every "//" collapsed to "/" in one left-to-right pass.
QString AppPathFromFolder(const QString &folder);

// Tests point the program folder at a temporary folder; an empty text restores the
// folder of the running executable.
void SetAppFolderForTesting(const QString &folder);
