#pragma once

#include "store/sqlcommand.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// One share of the server list when several monitors split it: shard `index` of `count`
// (1-based). Which shard a server falls in depends on its ID alone, through a fixed hash,
// so every monitor reading the same list (or a copy of it) agrees without talking to the
// others, and a server keeps its shard while servers are added or removed.
struct ServerShard
{
    int index = 1;
    int count = 1;
};

inline constexpr int MaxShardCount = 1000;

// "K/N" with 1 <= K <= N <= MaxShardCount; nullopt for anything else.
std::optional<ServerShard> ParseServerShard(const QString &text);

// The shard (1-based) of a server ID among count shards.
int ShardOfServer(qint64 serverId, int count);

// The monitored servers of one shard, as the store's statement selects them.
SqlCommand SelectMonitoredServers(const ServerShard &shard);
