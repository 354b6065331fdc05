#pragma once

struct sqlite3;

// The tables of the history file. Times are Unix seconds; socket outcomes are the
// SocketOutcome numbers. All keyed by server first, so one server's records are read
// together and a deleted server's are removed together.
//
//   server  the name, address and port a server last had
//   raw     every result, kept for a number of hours
//   bucket  per span (3600: hourly, 86400: daily) and start: counts of each outcome, echoes
//           sent and lost, and min/median/max of the socket time and of the echo time
//   change  every change of a server between healthy and failing (an alarm raised or
//           cleared), kept while the server exists
//   meta    the last hour and day rolled into buckets

// Creates the tables that are missing; false on an error.
bool CreateHistorySchema(sqlite3 *db);

// The file holds the history tables and no others, or no tables at all (a new file).
bool IsHistorySchema(sqlite3 *db);

// The file holds the history tables.
bool HasHistoryTables(sqlite3 *db);
