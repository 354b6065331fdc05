/*
 * Builds a SQLite file from an SQL script and lets a test reach it in two ways: through ModuleDB,
 * as the program does, and through the separate connection of RawDb. SetUp makes the file, opens
 * the raw side, empties ServerList and only then hands the path to ModuleDB; TearDown closes
 * ModuleDB before it clears that path and drops the raw side. In RawDb, exec and column both go
 * through prepare, and value takes the first result of column.
 */
#include "storetestsupport.h"

#include "store/statements.h"

#include <QFile>
#include <sqlite3.h>

QString MakeDatabaseFromScript(const QString &path)
{
    QFile script(QStringLiteral(QORVINMON_SERVERLIST_SQL));
    if (!script.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the script");
    const QByteArray sql = script.readAll();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it still has to be
        // closed; closing a null handle does nothing.
        sqlite3_close(db);
        return QStringLiteral("cannot create the database");
    }
    char *message = nullptr;
    QString error;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        error = QString::fromUtf8(message ? message : "script failed");
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

RawDb::RawDb(const QString &path)
{
    // Without the create flag a wrong path fails and leaves ok() false, instead of making an empty
    // database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // The program reads the file from other threads too (the history prunes by the server
    // list): a test's write waits for such a read instead of failing on it.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDb::~RawDb()
{
    sqlite3_close(m_db);
}

namespace {

// Compiles the statement and binds params in order. The caller owns the result and must finalize
// it; null means that sql did not compile.
sqlite3_stmt *prepare(sqlite3 *db, const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr)
        != SQLITE_OK)
        return nullptr;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &p = params[i];
        if (!p.isValid()) {
            sqlite3_bind_null(statement, i + 1);
        } else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(statement, i + 1, p.toLongLong());
        } else {
            const QString s = p.toString();
            // A null pointer would bind SQL NULL, so a null QString is pointed at an empty literal
            // and stored as empty text.
            const void *data = s.isNull() ? static_cast<const void *>(u"") : s.utf16();
            // The length is in bytes, two per UTF-16 unit, so "abc" passes 6. SQLITE_TRANSIENT
            // makes SQLite copy the text, since s ends with this block.
            sqlite3_bind_text16(statement, i + 1, data, int(s.size() * 2), SQLITE_TRANSIENT);
        }
    }
    return statement;
}

QString text(sqlite3_stmt *statement)
{
    if (sqlite3_column_type(statement, 0) == SQLITE_NULL)
        return QStringLiteral("<null>");
    // Asked for before the byte count, because this call may convert the value to UTF-16 and the
    // count must describe the converted text.
    const void *data = sqlite3_column_text16(statement, 0);
    return QString(static_cast<const QChar *>(data), sqlite3_column_bytes16(statement, 0) / 2);
}

} // namespace

QString RawDb::exec(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *statement = prepare(m_db, sql, params);
    if (!statement)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
}

QStringList RawDb::column(const QString &sql, const QVariantList &params)
{
    QStringList values;
    sqlite3_stmt *statement = prepare(m_db, sql, params);
    if (!statement)
        return {QStringLiteral("<error>")};
    while (sqlite3_step(statement) == SQLITE_ROW)
        values << text(statement);
    sqlite3_finalize(statement);
    return values;
}

std::optional<QString> RawDb::value(const QString &sql, const QVariantList &params)
{
    const QStringList values = column(sql, params);
    if (values.isEmpty() || values.first() == QStringLiteral("<null>"))
        return std::nullopt;
    return values.first();
}

void StoreTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_EQ(MakeDatabaseFromScript(m_path), QString());
    m_raw.emplace(m_path);
    ASSERT_TRUE(m_raw->ok());
    ASSERT_EQ(m_raw->exec(QStringLiteral("delete from ServerList")), QString());
    ModuleDB::sDBPath = m_path;
    ModuleDB::OpenDB(m_screen);
    ASSERT_EQ(ModuleDB::Conn.State(), DbState::Open);
}

void StoreTest::TearDown()
{
    ModuleDB::Rs.Close();
    ModuleDB::CloseDB();
    ModuleDB::sDBPath.clear();
    m_raw.reset();
}

QString StoreTest::addServer(const QString &name, const QString &address, const QString &port,
                             const QString &postData, const QString &replyData, bool inUse)
{
    const QString failure = ModuleDB::ExecuteSQL(
        InsertServer({name, address, port, postData, replyData, inUse}, QStringLiteral("t")));
    EXPECT_EQ(failure, QString());
    // Read through the second connection, so the new ID shows up only once the insert is
    // committed.
    return m_raw->value(QStringLiteral("select max(ID) from ServerList")).value_or(QString());
}
