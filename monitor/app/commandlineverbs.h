#pragma once

#include <QStringList>

// The command-line verbs that run without a display: `qorvinmon VERB ...` in a
// QCoreApplication, never a window.
struct CommandLineVerb
{
    const char *name;
    int (*run)(const QStringList &arguments); // the whole command line; returns the exit code
};

// The verb named by the first argument, nullptr for the desktop program.
const CommandLineVerb *FindCommandLineVerb(int argc, char **argv);
