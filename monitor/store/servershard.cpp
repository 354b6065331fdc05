#include "store/servershard.h"

#include "store/statements.h"

#include <QRegularExpression>

namespace {

// Multiplicative (Fibonacci) hashing of the ID's low 31 bits, keeping the product's bits
// 16..31: consecutive IDs spread evenly over the shards. The statement below computes the
// same in SQLite's 64-bit integers, which the product never overflows.
constexpr qint64 HashMultiplier = 2654435761;

} // namespace

std::optional<ServerShard> ParseServerShard(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{1,4})\s*/\s*(\d{1,4})\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const ServerShard shard{match.captured(1).toInt(), match.captured(2).toInt()};
    if (shard.index < 1 || shard.index > shard.count || shard.count > MaxShardCount)
        return std::nullopt;
    return shard;
}

int ShardOfServer(qint64 serverId, int count)
{
    const qint64 low = (serverId < 0 ? -serverId : serverId) % 2147483648;
    const qint64 hash = ((low * HashMultiplier) % 4294967296) / 65536;
    return int(hash % count) + 1;
}

SqlCommand SelectMonitoredServers(const ServerShard &shard)
{
    SqlCommand command = SelectMonitoredServers();
    if (shard.count <= 1)
        return command;
    command.text += QStringLiteral(" and ((((abs(ID) % 2147483648) * %1) % 4294967296) / 65536)"
                                   " % ? = ?")
                        .arg(HashMultiplier);
    command.params << shard.count << shard.index - 1;
    return command;
}
