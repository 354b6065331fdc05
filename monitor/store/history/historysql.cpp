/*
 * Wraps SQLite's prepare, bind, step and column calls so that a statement which failed to prepare
 * is skipped over and reads as empty. Parameters are bound by an index from 1, columns read by one
 * from 0 once next() has returned true. An error and a plain end both stop the stepping; done()
 * tells them apart.
 */
#include "store/history/historysql.h"

#include <sqlite3.h>

HistoryStatement::HistoryStatement(sqlite3 *db, const char *sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

HistoryStatement::~HistoryStatement()
{
    sqlite3_finalize(m_statement);
}

HistoryStatement &HistoryStatement::bind(int index, qint64 value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

HistoryStatement &HistoryStatement::bind(int index, const QString &text)
{
    if (m_statement) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as utf8 is gone before the statement is
        // stepped.
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

HistoryStatement &HistoryStatement::bind(int index, std::optional<qint64> value)
{
    if (!m_statement)
        return *this;
    if (value)
        sqlite3_bind_int64(m_statement, index, *value);
    else
        sqlite3_bind_null(m_statement, index);
    return *this;
}

HistoryStatement &HistoryStatement::bindBlob(int index, const QByteArray &bytes)
{
    if (!m_statement)
        return *this;
    if (bytes.isEmpty())
        sqlite3_bind_null(m_statement, index);
    else
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

bool HistoryStatement::next()
{
    if (!m_statement) {
        m_done = false;
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    m_done = rc == SQLITE_DONE;
    return rc == SQLITE_ROW;
}

bool HistoryStatement::run()
{
    while (next()) {
    }
    const bool finished = m_done;
    reset();
    return finished;
}

void HistoryStatement::reset()
{
    // The bindings go too, so values must be bound again before the next run: an unbound parameter
    // counts as NULL.
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

qint64 HistoryStatement::integer(int column) const
{
    return m_statement ? sqlite3_column_int64(m_statement, column) : 0;
}

std::optional<qint64> HistoryStatement::optionalInteger(int column) const
{
    if (!m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(m_statement, column);
}

QString HistoryStatement::text(int column) const
{
    if (!m_statement)
        return {};
    // Fetched before its length, since the fetch may convert the value to UTF-8 and change its
    // size. NULL gives a null pointer and length 0, hence an empty string.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

QByteArray HistoryStatement::blob(int column) const
{
    if (!m_statement)
        return {};
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
}

bool HistoryExec(sqlite3 *db, const char *sql)
{
    // Runs several statements from one text; those before a failing one stay in effect unless a
    // surrounding transaction is rolled back.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString HistoryErrorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}
