#include "store/history/historyfile.h"

#include "platform/apppath.h"
#include "store/history/historyschema.h"
#include "store/history/historysql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <sqlite3.h>
#include <utility>

namespace {

constexpr int BusyTimeoutMs = 1000;

// sqlite reads the file only at the first statement: reading the schema tells a damaged
// file or one that is not a database from a good one.
int probeFile(sqlite3 *db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

// A file with tables of other kinds is refused without a text from sqlite.
constexpr int NotHistoryFile = -1;
// A file of an earlier layout, which only the writer brings up to date.
constexpr int OlderHistoryFile = -2;

// The log is truncated to this after each checkpoint: without a bound it keeps the size
// of the largest write it ever held.
constexpr const char *WalLimit = "PRAGMA journal_size_limit = 4194304";

// Damage anywhere in the file, not only in the pages read so far: sqlite's quick check
// reads every page. SQLITE_CORRUPT when it finds any.
int checkWhole(sqlite3 *db)
{
    HistoryStatement check(db, "PRAGMA quick_check(1)");
    if (!check.next())
        return sqlite3_extended_errcode(db);
    return check.text(0) == QLatin1String("ok") ? SQLITE_OK : SQLITE_CORRUPT;
}

// What stands in the way of using the file as a history file, SQLITE_OK when nothing.
int probeForWriting(sqlite3 *db)
{
    int probe = probeFile(db);
    if (probe == SQLITE_OK)
        probe = checkWhole(db);
    if (probe == SQLITE_OK && ReadHistorySchemaState(db) == HistorySchemaState::Foreign)
        probe = NotHistoryFile;
    return probe;
}

HistoryConnection failed(sqlite3 *db, int code)
{
    HistoryConnection connection;
    if (code == NotHistoryFile)
        connection.error = QCoreApplication::translate("History", "不是历史记录文件");
    else if (code == OlderHistoryFile)
        connection.error =
            QCoreApplication::translate("History", "文件为旧版格式，启动一次监控程序后即可读取");
    else
        connection.error = db ? HistoryErrorText(db) : QString::fromUtf8(sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return connection;
}

} // namespace

QString HistoryFilePath()
{
    return GetAppPath() + QStringLiteral("History.db");
}

HistoryConnection::~HistoryConnection()
{
    close();
}

HistoryConnection::HistoryConnection(HistoryConnection &&other) noexcept
    : error(std::move(other.error))
    , setAside(std::move(other.setAside))
    , m_db(std::exchange(other.m_db, nullptr))
{}

HistoryConnection &HistoryConnection::operator=(HistoryConnection &&other) noexcept
{
    // Without this check, assigning a connection to itself would close the handle it is meant to
    // keep.
    if (this != &other) {
        close();
        error = std::move(other.error);
        setAside = std::move(other.setAside);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void HistoryConnection::close()
{
    // Closing a null handle does nothing in SQLite, so close() may be called repeatedly and on a
    // moved-from connection.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void FoldHistoryLog(sqlite3 *db)
{
    // Without waiting: a reader holding a snapshot (the report) keeps the log's end, which
    // the next fold takes.
    sqlite3_busy_timeout(db, 0);
    HistoryExec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_busy_timeout(db, BusyTimeoutMs);
}

int CheckWholeHistoryFile(sqlite3 *db)
{
    return checkWhole(db);
}

bool IsDamagedFileCode(int code)
{
    // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString SetAsideHistoryFile(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target))
        return {};
    // The log and its index belong to the damaged file: a new file must not replay them.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    return target;
}

HistoryConnection OpenHistoryForWriting(const QString &path, const QDateTime &now)
{
    QString setAside;
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3 *db = nullptr;
        const QByteArray name = path.toUtf8();
        const int rc = sqlite3_open_v2(name.constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            return failed(db, rc);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        const int probe = probeForWriting(db);
        if ((probe == NotHistoryFile || IsDamagedFileCode(probe)) && attempt == 0) {
            sqlite3_close_v2(db);
            setAside = SetAsideHistoryFile(path, now);
            if (setAside.isEmpty()) {
                HistoryConnection connection;
                connection.error = QCoreApplication::translate("History", "无法改名损坏的文件");
                return connection;
            }
            continue;
        }
        if (probe != SQLITE_OK)
            return failed(db, probe);
        if (!HistoryExec(db, "PRAGMA journal_mode=WAL") || !CreateOrMigrateHistorySchema(db))
            return failed(db, sqlite3_errcode(db));
        HistoryExec(db, "PRAGMA synchronous=NORMAL");
        HistoryExec(db, WalLimit);
        // A migration wrote the whole file into the log: fold it back at once.
        FoldHistoryLog(db);
        HistoryConnection connection;
        connection.m_db = db;
        connection.setAside = setAside;
        return connection;
    }
    return {};
}

HistoryConnection OpenHistoryForReading(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return failed(db, rc);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    int probe = probeFile(db);
    if (probe == SQLITE_OK) {
        const HistorySchemaState state = ReadHistorySchemaState(db);
        if (state == HistorySchemaState::Older)
            probe = OlderHistoryFile;
        else if (state != HistorySchemaState::Current)
            probe = NotHistoryFile;
    }
    if (probe != SQLITE_OK)
        return failed(db, probe);
    HistoryConnection connection;
    connection.m_db = db;
    return connection;
}
