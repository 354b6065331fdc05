#include "store/dbconnection.h"

#include "store/storefunctions.h"

#include <sqlite3.h>

namespace {
constexpr QStringView DataSourceKey = u"Data Source=";
const QString NoServerTableText = QStringLiteral("the file holds no ServerList table");
} // namespace

bool DbConnection::hasServerTable(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    const char *query =
        "select count(*) from sqlite_master where type = 'table' and name = 'ServerList'";
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    const int rc = sqlite3_step(statement);
    const bool found = rc == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
    if (rc != SQLITE_ROW)
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
    else if (!found)
        m_error = NoServerTableText;
    sqlite3_finalize(statement);
    return found;
}

DbConnection::~DbConnection()
{
    Close();
}

bool DbConnection::Open(const QString &connectionString)
{
    Close();
    m_error.clear();
    if (!connectionString.startsWith(DataSourceKey, Qt::CaseInsensitive)) {
        m_error = QStringLiteral("connection string names no data source");
        return false;
    }
    const QByteArray path = connectionString.mid(DataSourceKey.size()).toUtf8();
    if (path.isEmpty()) {
        // sqlite would open a private temporary database for an empty name
        m_error = QStringLiteral("connection string names no database file");
        return false;
    }

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        m_error =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);

    // sqlite reads the file header only at the first statement: run one now, so a file
    // that is not a database is refused here. An empty file (an interrupted copy, a full
    // disk) is a valid empty database to sqlite, so the server table must be there too;
    // the statement only reads, so the file is left as it is.
    if (!hasServerTable(db)) {
        sqlite3_close_v2(db);
        return false;
    }
    if (!RegisterStoreFunctions(db)) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

void DbConnection::Close()
{
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int DbConnection::changedRows() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}
