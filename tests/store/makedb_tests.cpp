/*
 * Runs the database-making program as a separate process and inspects the files it leaves. A
 * missing target has to be created, an existing one without stale templates has to stay the same
 * byte for byte, and a database made from the first release's script has to gain the current
 * templates without losing the user's rows. Contents are read back through RawDb or as plain
 * bytes, and the upgraded templates are compared with those of a freshly made database.
 */
#include "storetestsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Returns the exit code, or -1 when the program cannot be started, crashes or is still running
// after 30 seconds. The exit status is looked at first because exitCode() means nothing after a
// crash.
int runToolWith(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(QORVINMON_MAKEDB), arguments);
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// As the build runs it: the current script, the database, the earlier templates.
int runTool(const QString &target)
{
    return runToolWith({QStringLiteral(QORVINMON_SERVERLIST_SQL), target,
                        QStringLiteral(QORVINMON_EARLIER_TEMPLATES_SQL)});
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every row as one text, exact: quote() tells a null from an empty text.
const QString serverRows = QStringLiteral(
    "select ID || '|' || quote(DisplayName) || '|' || quote(IPAddress) || '|' || quote(Port)"
    " || '|' || quote(PostData) || '|' || quote(ReplyData) || '|' || quote(AddTime) || '|'"
    " || quote(InUse) from ServerList order by ID");

// The condition goes into the where clause as it is, so it has to be valid SQL. Ordering by port
// and then rowid gives rows that share a port a fixed order, so two lists can be compared
// directly.
QString templateRows(const QString &condition)
{
    return QStringLiteral("select port || '|' || quote(SendData) || '|' || quote(ReplyData)"
                          " || '|' || quote(ServerType) from senddata where %1"
                          " order by port, rowid")
        .arg(condition);
}

TEST(MakeServerListDbTest, MakesTheDatabaseWhenItIsMissing)
{
    QTemporaryDir dir;
    // The folder "program" does not exist yet, so the tool has to create it along with the file.
    const QString target = dir.filePath(QStringLiteral("program/ServerList.mdb"));
    ASSERT_EQ(runTool(target), 0);

    RawDb db(target);
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(db.value(QStringLiteral("select ServerType from senddata where port=22"))
                    .value_or(QString())
                    .startsWith(QStringLiteral("SSH：")));
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from ServerList")), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".building")));
}

TEST(MakeServerListDbTest, LeavesAnExistingFileAsItIsWhenNoTemplateIsStale)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ServerList.mdb"));
    // a user's database, and a file that is not a database at all: both stay as they are
    ASSERT_EQ(MakeDatabaseFromScript(target), QString());
    {
        RawDb db(target);
        ASSERT_EQ(db.exec(QStringLiteral("delete from ServerList")), QString());
        ASSERT_EQ(db.exec(QStringLiteral("insert into ServerList (DisplayName, Port, InUse) "
                                         "values ('mine', 1, 1)")),
                  QString());
    }
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    {
        // Leaving the block closes the file, which puts its 14 bytes on disk before they are
        // compared.
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    for (const QString &path : {target, other}) {
        const QByteArray before = fileBytes(path);
        EXPECT_EQ(runTool(path), 0);
        EXPECT_EQ(fileBytes(path), before) << path.toStdString();
    }
}

TEST(MakeServerListDbTest, UpgradesTheTemplatesOfADatabaseMadeByTheFirstRelease)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ServerList.mdb"));
    // Two arguments suffice to create a database; the earlier templates come in with the upgrade
    // run below.
    ASSERT_EQ(runToolWith({QStringLiteral(QORVINMON_FIRST_RELEASE_SQL), target}), 0);
    QStringList serversBefore;
    {
        RawDb db(target);
        ASSERT_TRUE(db.ok());
        // The user's servers, a template the user changed, and one of the user's own.
        ASSERT_EQ(db.exec(QStringLiteral("insert into ServerList (DisplayName, IPAddress, Port,"
                                         " PostData, ReplyData, AddTime, InUse) values"
                                         " ('it''s mine', 'db.example', 3306, 'ASC:1:0:0:0:1',"
                                         " '_password', '2024/01/02 03:04:05', 0)")),
                  QString());
        ASSERT_EQ(db.exec(QStringLiteral("update senddata set ReplyData='ESMTP' where port=25")),
                  QString());
        ASSERT_EQ(db.exec(QStringLiteral("insert into senddata values (9999, 'HELLO', 'OLLEH',"
                                         " 'mine')")),
                  QString());
        // Taken after the user's edits and before the upgrade: one row from the script and one
        // inserted.
        serversBefore = db.column(serverRows);
        ASSERT_EQ(serversBefore.size(), 2);
    }

    ASSERT_EQ(runTool(target), 0);

    const QString current = dir.filePath(QStringLiteral("current.mdb"));
    ASSERT_EQ(MakeDatabaseFromScript(current), QString());
    RawDb fresh(current);
    RawDb db(target);
    ASSERT_TRUE(fresh.ok() && db.ok());
    EXPECT_EQ(db.column(serverRows), serversBefore);
    // Port 25 holds a template the user edited and 9999 one that was added, so both have to
    // survive unchanged. For the other ports the upgraded database has to match the fresh one, row
    // for row and in order.
    const QString shippedPorts = QStringLiteral("port not in (25, 9999)");
    EXPECT_EQ(db.column(templateRows(shippedPorts)), fresh.column(templateRows(shippedPorts)));
    EXPECT_EQ(db.column(templateRows(QStringLiteral("port in (25, 9999)"))),
              QStringList({QStringLiteral("25|'QUIT\r\n'|'ESMTP'|'SMTP'"),
                           QStringLiteral("9999|'HELLO'|'OLLEH'|'mine'")}));
    // Once current, a second run finds nothing to do and leaves the file as it is.
    const QByteArray upgraded = fileBytes(target);
    EXPECT_EQ(runTool(target), 0);
    EXPECT_EQ(fileBytes(target), upgraded);
}

} // namespace
