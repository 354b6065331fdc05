/*
 * Runs the static ModuleDB store against real SQLite files in temporary folders and checks its
 * exact texts, connection states and row contents. Two tables drive parameterized tests, one of
 * files to open and one of statements that fail; the remaining tests use the StoreTest fixture,
 * which has a connected database ready. ModuleDB's path, connection and result set are shared by
 * the whole process, so a test must leave none of them behind for the next. Where it matters what
 * really reached the file, a separate raw connection reads it back.
 */
#include "storetestsupport.h"

#include "store/statements.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

using storetest::PrintTo;

const QString Connected = QStringLiteral("数据库：连接成功");
const QString NotConnected = QStringLiteral("数据库：连接失败");

// Opening the database: what lies at sDBPath decides panel 1, and nothing is created.
struct OpenCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only characters that GoogleTest accepts there.
    const char *name;
    // Prepares the file at path; returns the path to open.
    QString (*prepare)(const QTemporaryDir &dir);
    bool connects;
};

QString validDatabase(const QTemporaryDir &dir)
{
    // An empty result from the script counts as success. On failure the empty path goes back
    // instead, and the case then fails because it expects a connection.
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    return MakeDatabaseFromScript(path).isEmpty() ? path : QString();
}

QString missingFile(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("ServerList.mdb"));
}

QString textFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The 69-byte line written 64 times gives 4416 bytes, well past SQLite's 100-byte header, so
    // the file is refused for its content and not for being short.
    for (int i = 0; i < 64; ++i)
        file.write("This is a text file with the database's name, not a database at all.\n");
    return path;
}

// What an interrupted copy or a full disk leaves behind.
QString emptyFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    QFile file(path);
    // Opening for writing is enough to create the file with zero bytes. SQLite by itself accepts
    // such a file as a new, empty database, so this case passes only if OpenDB demands more than a
    // successful SQLite open.
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

// A sound SQLite database of some other program.
QString foreignDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("ServerList.mdb"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // sqlite3_open alone writes nothing; creating a table puts a real header and schema on disk.
    // The file is then valid SQLite but has no ServerList table.
    sqlite3_exec(db, "create table Notes(id integer primary key, body text)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return path;
}

QString folder(const QTemporaryDir &dir)
{
    // The path exists but is a directory, so a mere check for existence would not be enough to
    // turn it down.
    return dir.path();
}

QString emptyPath(const QTemporaryDir &)
{
    return QString();
}

const OpenCase OpenCases[] = {
    {"ValidDatabase", &validDatabase, true},
    {"MissingFile", &missingFile, false},
    {"NotADatabase", &textFile, false},
    {"Folder", &folder, false},
    {"EmptyPath", &emptyPath, false},
    {"EmptyFile", &emptyFile, false},
    {"ForeignDatabase", &foreignDatabase, false},
};

class OpenDBTest : public ::testing::TestWithParam<OpenCase>
{
protected:
    // ModuleDB outlives the test object, so an open connection or a leftover path would carry over
    // into the next case.
    void TearDown() override
    {
        ModuleDB::CloseDB();
        ModuleDB::sDBPath.clear();
    }
};

TEST_P(OpenDBTest, WritesPanelOneAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().prepare(dir);
    // Taken after prepare and before OpenDB, so that any change found later comes from OpenDB.
    const bool existedBefore = !path.isEmpty() && QFileInfo::exists(path);
    // QFileInfo gives size 0 for a missing file, so the size cannot reveal a newly created empty
    // file; the existence check does that. The size in turn shows whether something was written
    // into the zero-byte file.
    const qint64 sizeBefore = QFileInfo(path).size();

    ModuleDB::sDBPath = path;
    RecordingScreen screen;
    ModuleDB::OpenDB(screen);

    const QString expected = GetParam().connects ? Connected : NotConnected;
    // Comparing the whole history also rules out a second message or a write to another panel: a
    // good file must leave exactly one entry, "1|数据库：连接成功".
    EXPECT_EQ(screen.panelHistory, QStringList(QStringLiteral("1|") + expected));
    EXPECT_EQ(ModuleDB::Conn.State() == DbState::Open, GetParam().connects);
    // The connection string is set even when opening fails; with an empty path it is just "Data
    // Source=".
    EXPECT_EQ(ModuleDB::sConnStr, QStringLiteral("Data Source=") + path);
    if (!path.isEmpty()) {
        EXPECT_EQ(QFileInfo::exists(path), existedBefore);
        EXPECT_EQ(QFileInfo(path).size(), sizeBefore);
    }
    if (!GetParam().connects) {
        // statements fail with a failure text instead of running anywhere
        EXPECT_TRUE(ModuleDB::ExecuteSQL(EnableServer(QStringLiteral("1")))
                        .startsWith(QStringLiteral("数据库操作失败:")));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenDBTest, ::testing::ValuesIn(OpenCases),
                         [](const auto &info) { return std::string(info.param.name); });

using ModuleDBTest = StoreTest;

TEST_F(ModuleDBTest, GetConnStrNamesTheFileAndKeepsIt)
{
    // The folder name contains a space to show that the path goes into the string as it is,
    // without quotes.
    ModuleDB::sDBPath = QStringLiteral("/opt/qorvin mon/ServerList.mdb");
    EXPECT_EQ(ModuleDB::GetConnStr(), QStringLiteral("Data Source=/opt/qorvin mon/ServerList.mdb"));
    EXPECT_EQ(ModuleDB::sConnStr, QStringLiteral("Data Source=/opt/qorvin mon/ServerList.mdb"));
}

TEST_F(ModuleDBTest, ReopeningAFileThatHasGoneFailsAndLeavesTheConnectionClosed)
{
    // The fixture's connection to this file is already open, so OpenDB has to give up the old
    // connection too and not just fail to make a new one.
    ASSERT_TRUE(QFile::remove(m_path));
    ModuleDB::OpenDB(m_screen);
    EXPECT_EQ(m_screen.panels[0], NotConnected);
    EXPECT_EQ(ModuleDB::Conn.State(), DbState::Closed);
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

// Failure texts name the statement and the store's own description, after CR LF.
struct FailureCase
{
    const char *name;
    SqlCommand command;
    QString description;
};

// The cases fail at different stages: the first two when SQLite parses the text, the port "8o"
// (with a letter o) at the table's named CHECK constraint. The last has two placeholders but one
// value, and the count is reported instead of the statement running with an unbound parameter.
const FailureCase FailureCases[] = {
    {"UnknownTable",
     {QStringLiteral("update nosuchtable set x=1"), {}},
     QStringLiteral("no such table: nosuchtable")},
    {"Syntax",
     {QStringLiteral("updat ServerList"), {}},
     QStringLiteral("near \"updat\": syntax error")},
    {"PortNotInteger",
     InsertServer({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("8o"), {}, {}, true},
                  QStringLiteral("t")),
     QStringLiteral("CHECK constraint failed: 端口必须是整数")},
    {"IdNotInteger", DeleteServer(QStringLiteral("7x")),
     QStringLiteral("not a valid integer: '7x'")},
    {"WrongValueCount",
     {QStringLiteral("update ServerList set InUse=? where ID=?"), {1}},
     QStringLiteral("statement takes 2 values, 1 given")},
};

// StoreTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExecuteSQLFailureTest : public StoreTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ExecuteSQLFailureTest, ReturnsTheExactFailureText)
{
    const FailureCase &c = GetParam();
    EXPECT_EQ(ModuleDB::ExecuteSQL(c.command), QStringLiteral("数据库操作失败:") + c.command.text
                                                   + QStringLiteral("\r\n错误描述:")
                                                   + c.description);
    // A failed statement closes the result set but must not cost the connection.
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
    EXPECT_EQ(ModuleDB::Conn.State(), DbState::Open);
}

INSTANTIATE_TEST_SUITE_P(Statements, ExecuteSQLFailureTest, ::testing::ValuesIn(FailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModuleDBTest, SuccessReturnsEmptyTextAndClosesTheSharedResultSet)
{
    const QString id =
        addServer(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, false);
    // Opened first so that the Closed state checked after ExecuteSQL is a real change and not the
    // starting state.
    ASSERT_TRUE(ModuleDB::Rs.Open(SelectAllServers(), ModuleDB::Conn));
    ASSERT_EQ(ModuleDB::Rs.State(), DbState::Open);

    EXPECT_EQ(ModuleDB::ExecuteSQL(EnableServer(id)), QString());
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
    EXPECT_EQ(m_raw->value(QStringLiteral("select InUse from ServerList where ID=?"), {id}),
              QStringLiteral("1"));

    // a statement that returns rows is run and closed again
    EXPECT_EQ(ModuleDB::ExecuteSQL(SelectAllServers()), QString());
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
}

TEST_F(ModuleDBTest, WithoutConnectionNothingRunsAndTheFailureTextSaysSo)
{
    const QString id =
        addServer(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, false);
    ModuleDB::CloseDB();
    ModuleDB::CloseDB(); // harmless when closed

    // Built once because the expected failure text must quote the same statement text.
    const SqlCommand command = EnableServer(id);
    const QString failure = ModuleDB::ExecuteSQL(command);
    EXPECT_EQ(failure, ModuleDB::FailureText(command.text, QStringLiteral("数据库未连接")));
    EXPECT_EQ(m_raw->value(QStringLiteral("select InUse from ServerList where ID=?"), {id}),
              QStringLiteral("0"));
}

TEST_F(ModuleDBTest, LockedDatabaseFailsReadablyAndLosesNothing)
{
    const QString kept =
        addServer(QStringLiteral("kept"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    RawDb other(m_path);
    ASSERT_TRUE(other.ok());
    // Takes SQLite's write lock at once, before any row is written, so ModuleDB's own writes below
    // are refused.
    ASSERT_EQ(other.exec(QStringLiteral("begin immediate")), QString());
    ASSERT_EQ(other.exec(QStringLiteral("insert into ServerList (DisplayName, Port, InUse) "
                                        "values ('other', 2, 1)")),
              QString());

    // The same command is used twice: it fails under the lock and succeeds after the commit, which
    // ties the failure to the lock alone.
    const SqlCommand insert = InsertServer(
        {QStringLiteral("mine"), QStringLiteral("h"), QStringLiteral("3"), {}, {}, true});
    EXPECT_EQ(ModuleDB::ExecuteSQL(insert),
              ModuleDB::FailureText(insert.text, QStringLiteral("database is locked")));
    EXPECT_EQ(ModuleDB::ExecuteSQL(DeleteServer(kept)),
              ModuleDB::FailureText(DeleteServer(kept).text, QStringLiteral("database is locked")));
    EXPECT_EQ(ModuleDB::Conn.State(), DbState::Open);

    // The commit must come before the read, since other connections cannot see the uncommitted
    // row. The list then shows that the refused delete and insert were not carried out later.
    ASSERT_EQ(other.exec(QStringLiteral("commit")), QString());
    EXPECT_EQ(m_raw->column(QStringLiteral("select DisplayName from ServerList order by ID")),
              (QStringList{QStringLiteral("kept"), QStringLiteral("other")}));
    // the connection works again once the lock is gone
    EXPECT_EQ(ModuleDB::ExecuteSQL(insert), QString());
}

TEST_F(ModuleDBTest, ExclusiveLockMakesEvenReadsFail)
{
    RawDb other(m_path);
    // An exclusive lock shuts out readers only with a rollback journal; in WAL mode the read below
    // would succeed.
    ASSERT_EQ(other.exec(QStringLiteral("begin exclusive")), QString());
    EXPECT_FALSE(ModuleDB::Rs.Open(SelectAllServers(), ModuleDB::Conn));
    EXPECT_EQ(ModuleDB::Rs.errorDescription(), QStringLiteral("database is locked"));
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
    ASSERT_EQ(other.exec(QStringLiteral("rollback")), QString());
    EXPECT_TRUE(ModuleDB::Rs.Open(SelectAllServers(), ModuleDB::Conn));
}

// The shared result set: every row read at Open, fields by name in any letter case.
TEST_F(ModuleDBTest, ResultSetKnowsItsRecordCountAndReadsFieldsByName)
{
    addServer(QStringLiteral("one"), QStringLiteral("h1"), QStringLiteral("21"), {}, {}, true);
    addServer(QStringLiteral("two"), QStringLiteral("h2"), QStringLiteral("22"), {}, {}, false);
    // Must run before Open, because later changes to the table would not show in rows already
    // read.
    ASSERT_EQ(m_raw->exec(QStringLiteral("update ServerList set ReplyData=NULL")), QString());

    RecordSet &rs = ModuleDB::Rs;
    ASSERT_TRUE(rs.Open(SelectAllServers(), ModuleDB::Conn));
    EXPECT_EQ(rs.State(), DbState::Open);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.fieldText(u"displayname"), QStringLiteral("one"));
    EXPECT_EQ(rs.fieldText(u"PORT"), QStringLiteral("21"));
    EXPECT_EQ(rs.Field(u"Port")->typeId(), QMetaType::LongLong);
    EXPECT_EQ(rs.Field(u"ReplyData"), std::nullopt); // null
    // An unknown column gives the same result as a null value, so a caller cannot tell a misspelt
    // name from an empty field.
    EXPECT_EQ(rs.Field(u"NoSuchColumn"), std::nullopt);
    rs.MoveNext();
    EXPECT_EQ(rs.fieldText(u"DisplayName"), QStringLiteral("two"));
    EXPECT_EQ(rs.fieldText(u"inuse"), QStringLiteral("0"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.Field(u"DisplayName"), std::nullopt);
    rs.MoveNext(); // harmless past the end
    EXPECT_TRUE(rs.Eof());

    // a statement without rows leaves the set closed; an empty result is open and at EOF
    ASSERT_TRUE(rs.Open(DisableServer(QStringLiteral("1")), ModuleDB::Conn));
    // Open returned true although the set is closed: its result tells whether the statement ran,
    // and State tells whether there is a result to read.
    EXPECT_EQ(rs.State(), DbState::Closed);
    ASSERT_TRUE(rs.Open(SearchServers(QStringLiteral("nothing like it")), ModuleDB::Conn));
    EXPECT_EQ(rs.State(), DbState::Open);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.Eof());
}

} // namespace
