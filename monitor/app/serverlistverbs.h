#pragma once

#include <QStringList>

// `qorvinmon --export-servers FILE` and `qorvinmon --import-servers FILE`: the program
// folder's server list to and from CSV without any window. The import prints each line's
// verdict and adds the good lines without asking.
int RunExportServers(const QStringList &arguments);
int RunImportServers(const QStringList &arguments);
