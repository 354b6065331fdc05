#pragma once

#include <QStringList>

// `qorvinmon --headless`: monitors without any window until SIGTERM or SIGINT. Runs in a
// QCoreApplication that the caller has made; returns the process's exit code.
int RunHeadless(const QStringList &arguments);
