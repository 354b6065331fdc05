/*
 * Looks the first argument up in a static table by an exact, case-sensitive match, so the entry
 * handed out stays valid for the whole run.
 */
#include "app/commandlineverbs.h"

#include "app/exporthistory.h"
#include "app/headless.h"
#include "app/serverlistverbs.h"

#include <cstring>

namespace {

// The export takes the arguments after its verb.
int RunExportHistory(const QStringList &arguments)
{
    // Drops the program name and the verb: "qorvinmon --export-history --server 3" leaves
    // "--server 3".
    return ExportHistoryVerb(arguments.mid(2));
}

// One line per verb.
constexpr CommandLineVerb verbs[] = {
    {"--headless", RunHeadless},
    {"--export-history", RunExportHistory},
    {"--export-servers", RunExportServers},
    {"--import-servers", RunImportServers},
};

} // namespace

const CommandLineVerb *FindCommandLineVerb(int argc, char **argv)
{
    if (argc < 2)
        return nullptr;
    for (const CommandLineVerb &verb : verbs) {
        if (std::strcmp(argv[1], verb.name) == 0)
            return &verb;
    }
    return nullptr;
}
