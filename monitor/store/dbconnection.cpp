#include "store/dbconnection.h"

#include "store/storefunctions.h"

#include <sqlite3.h>

namespace {
constexpr QStringView DataSourceKey = u"Data Source=";
} // namespace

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
    // that is not a database is refused here.
    char *message = nullptr;
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &message)
        != SQLITE_OK) {
        m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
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
