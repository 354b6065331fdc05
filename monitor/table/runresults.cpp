/*
 * Translates socket outcomes to key texts and back through one shared table, so both directions
 * agree.
 */
#include "table/runresults.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<SocketOutcome, const char *>, 5> Keys{{
    {SocketOutcome::Ok, "ok"},
    {SocketOutcome::WrongReply, "wrong_reply"},
    {SocketOutcome::Error, "error"},
    {SocketOutcome::Timeout, "timeout"},
    {SocketOutcome::NotProbed, "not_probed"},
}};

} // namespace

QString SocketOutcomeKey(SocketOutcome outcome)
{
    for (const auto &[value, key] : Keys)
        if (value == outcome)
            return QString::fromLatin1(key);
    // Reached only by a value without a table entry: a new enumerator needs one, or its key is
    // empty.
    return {};
}

std::optional<SocketOutcome> SocketOutcomeFromKey(const QString &key)
{
    for (const auto &[value, text] : Keys)
        if (key == QLatin1String(text))
            return value;
    return std::nullopt;
}
