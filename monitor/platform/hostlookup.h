#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The first IPv4 address of a host name, in network byte order, waiting at most
// timeoutMs. A lookup that takes longer goes on by itself and its answer is kept for a
// while, so the next call for the same name finds it at once. nullopt when the name
// does not resolve in time.
std::optional<quint32> LookupIPv4(const QString &name, int timeoutMs);
