#pragma once

#include <QString>

// The tool's own folder with a trailing '/', every "//" reduced to "/" (so a tool in the
// root folder gives "/", not "//").
QString ToolFolder();

// folder + '/', then each "//" replaced by "/" in one left-to-right pass.
QString FolderWithSeparator(const QString &folder);

// Tests point the tool folder at a temporary folder; an empty text restores the folder
// of the running executable.
void SetToolFolderForTesting(const QString &folder);
