#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of the history file, finalised when it goes. A statement that
// failed to prepare steps to false and reads as empty, so callers check ok() once.
class HistoryStatement final
{
public:
    HistoryStatement(sqlite3 *db, const char *sql);
    ~HistoryStatement();
    HistoryStatement(const HistoryStatement &) = delete;
    HistoryStatement &operator=(const HistoryStatement &) = delete;

    bool ok() const { return m_statement != nullptr; }
    HistoryStatement &bind(int index, qint64 value);
    HistoryStatement &bind(int index, const QString &text);
    HistoryStatement &bind(int index, std::optional<qint64> value);
    // Binds NULL for an empty array.
    HistoryStatement &bindBlob(int index, const QByteArray &bytes);
    // Steps once: true while a row is there. done() says whether the last step finished
    // the statement without an error.
    bool next();
    bool done() const { return m_done; }
    // Steps to the end, for statements that return no rows; false on an error.
    bool run();
    void reset();

    qint64 integer(int column) const;
    std::optional<qint64> optionalInteger(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_done = false;
};

// Runs statements that take no parameters; false on the first error.
bool HistoryExec(sqlite3 *db, const char *sql);

// The connection's last error text.
QString HistoryErrorText(sqlite3 *db);
