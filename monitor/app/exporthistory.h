#pragma once

#include <QStringList>

// qorvinmon --export-history [--server ID] [--from ISO] [--to ISO]: the history file as
// CSV on standard output. Exit status 0, 1 when the file is missing or unreadable, 2 for
// arguments it does not understand.
int ExportHistoryVerb(const QStringList &arguments);
