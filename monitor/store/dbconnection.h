#pragma once

#include "store/dbstate.h"

#include <QString>

struct sqlite3;

// The one long-lived connection to the server database file.
//
// Open takes a connection string "Data Source=<file>" and opens that existing file for
// reading and writing; a missing file is never created. A file that is not a database,
// or a database without the ServerList table, fails at Open, not at the first statement. A locked
// database makes statements fail after a short wait with the store's description instead of
// blocking the program.
class DbConnection final
{
public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // False on failure, with errorDescription() telling why; the connection is then closed.
    bool Open(const QString &connectionString);
    void Close();
    DbState State() const { return m_db ? DbState::Open : DbState::Closed; }

    QString errorDescription() const { return m_error; }
    // Rows that the last insert, update or delete changed; 0 when closed.
    int changedRows() const;
    // The open handle, nullptr when closed.
    sqlite3 *handle() const { return m_db; }

    // How long a statement waits for another process's lock before it fails.
    static constexpr int BusyTimeoutMs = 100;

private:
    // Whether the file is a database holding the server table; sets m_error when not.
    bool hasServerTable(sqlite3 *db);

    sqlite3 *m_db = nullptr;
    QString m_error;
};
