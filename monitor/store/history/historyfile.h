#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

// The history file of the program folder, History.db, beside the server list.
QString HistoryFilePath();

// An open connection to a history file; closes it when it goes.
class HistoryConnection final
{
public:
    HistoryConnection() = default;
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection &) = delete;
    HistoryConnection &operator=(const HistoryConnection &) = delete;
    HistoryConnection(HistoryConnection &&other) noexcept;
    HistoryConnection &operator=(HistoryConnection &&other) noexcept;

    sqlite3 *db() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    void close();

    QString error;    // why opening failed
    QString setAside; // the new name of a damaged file that was set aside, when one was

private:
    friend HistoryConnection OpenHistoryForWriting(const QString &path, const QDateTime &now);
    friend HistoryConnection OpenHistoryForReading(const QString &path);
    sqlite3 *m_db = nullptr;
};

// Opens the file for writing, creating it and its tables when missing (bringing an older
// layout up to date), in WAL mode with the log bounded. A file that is not a history
// database (damaged anywhere, by a quick check of every page; something else; tables of
// our names with other columns) is renamed with the time stamp of `now`, never deleted,
// and a new file is started in its place.
HistoryConnection OpenHistoryForWriting(const QString &path, const QDateTime &now);

// Opens an existing file for reading only; never creates one.
HistoryConnection OpenHistoryForReading(const QString &path);

// Renames a damaged history file (and its write-ahead log) to PATH.damaged-YYYYMMDD-HHMMSS;
// returns the new name, or an empty text when the rename failed.
QString SetAsideHistoryFile(const QString &path, const QDateTime &now);

// Folds the write-ahead log into the file and truncates it, as far as readers let it
// without waiting for them.
void FoldHistoryLog(sqlite3 *db);

// Reads every page of the file (sqlite's quick check): SQLITE_OK when it is sound, else
// an error code that IsDamagedFileCode() takes for damage.
int CheckWholeHistoryFile(sqlite3 *db);

// Whether an SQLite result code says the file itself is damaged or not a database.
bool IsDamagedFileCode(int code);
