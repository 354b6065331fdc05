#include "app/commandverbs.h"

#include "app/exporthistory.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>

namespace {

using Verb = int (*)(const QStringList &arguments);

struct VerbEntry
{
    const char *name;
    Verb run;
};

// One line per verb.
constexpr std::array<VerbEntry, 1> Verbs{{
    {"--export-history", &ExportHistoryVerb},
}};

} // namespace

std::optional<int> RunCommandVerb(int argc, char **argv)
{
    if (argc < 2)
        return std::nullopt;
    for (const VerbEntry &verb : Verbs) {
        if (qstrcmp(argv[1], verb.name) != 0)
            continue;
        // No window and no display: a core application is enough for the program folder
        // and the event loop of the threads.
        QCoreApplication app(argc, argv);
        return verb.run(QCoreApplication::arguments().mid(2));
    }
    return std::nullopt;
}
