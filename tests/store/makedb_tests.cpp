#include "storetestsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

int runTool(const QString &target)
{
    QProcess tool;
    tool.start(QStringLiteral(QORVINMON_MAKEDB),
               {QStringLiteral(QORVINMON_SERVERLIST_SQL), target});
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TEST(MakeServerListDbTest, MakesTheDatabaseWhenItIsMissing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("program/ServerList.mdb"));
    ASSERT_EQ(runTool(target), 0);

    RawDb db(target);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.value(QStringLiteral("select ServerType from senddata where port=22")),
              QStringLiteral("SSH"));
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from ServerList")), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".building")));
}

TEST(MakeServerListDbTest, NeverTouchesAnExistingFile)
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
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    for (const QString &path : {target, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        EXPECT_EQ(runTool(path), 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << path.toStdString();
    }
}

} // namespace
