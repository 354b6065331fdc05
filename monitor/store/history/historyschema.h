#pragma once

struct sqlite3;

// The tables of the history file. Times are Unix seconds; socket outcomes are the
// SocketOutcome numbers. What one task run writes lands at the end of each table it
// touches (results keyed by their write, buckets by their start), so a run rewrites
// about the pages it adds rather than one page per server.
//
//   server  the name, address and port a server last had
//   run     every write of results: its number and the earliest and latest time in it
//   raw     every result, kept for a number of hours, keyed by its write, server and
//           place among that server's results of the write: results keep the time they
//           were taken, and results of one time (the clock set back) keep their order
//   bucket  per span (3600: hourly, 86400: daily), start and server: counts of each
//           outcome (skipped runs, and of them those after a failure), echoes sent and
//           lost, min/median/max of the socket time and of the echo time, and the times
//           of the first and the last result in it
//   echoes  (raw and bucket) for runs that sent several echoes: echoes sent and answered
//           and the spread of their round trips in µs (NULL for one echo a run)
//   change  every change of a server between healthy and failing (an alarm raised or
//           cleared), kept while the server exists
//   meta    the last hour and day rolled into buckets
//
// The file's user_version says which of the migrations below it has had; files of the
// first layout (version 0) are brought up to date when the writer opens them.

// The version this build writes.
int HistorySchemaVersion();

enum class HistorySchemaState {
    Empty,   // no tables: a new file
    Current, // the tables and columns of HistorySchemaVersion()
    Older,   // the tables and columns of an earlier version: migrate
    Foreign, // anything else, tables of our names with other columns included
};

HistorySchemaState ReadHistorySchemaState(sqlite3 *db);

// Creates the tables of a new file, or brings an older file's up to date, in one
// transaction; false on an error (nothing changed).
bool CreateOrMigrateHistorySchema(sqlite3 *db);

// The file holds the history tables.
bool HasHistoryTables(sqlite3 *db);
