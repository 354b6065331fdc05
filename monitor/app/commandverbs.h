#pragma once

#include <optional>

// The command-line verbs that do their work without a window and exit
// (qorvinmon --export-history ...). Runs the verb that argv[1] names and returns its exit
// status; nullopt when the arguments name no verb, so the desktop program starts.
std::optional<int> RunCommandVerb(int argc, char **argv);
