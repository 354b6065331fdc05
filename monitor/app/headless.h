#pragma once

#include <QStringList>

// The exit status when the server list stayed unreadable for the whole retry time
// (EX_TEMPFAIL: worth starting again later).
inline constexpr int ServerListUnavailableExitCode = 75;

// `qorvinmon --headless`: monitors without any window until SIGTERM, SIGINT or SIGHUP. Runs in a
// QCoreApplication that the caller has made; returns the process's exit code.
int RunHeadless(const QStringList &arguments);
