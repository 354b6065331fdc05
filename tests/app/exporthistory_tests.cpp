// qorvinmon --export-history as a user runs it: the real executable in a program folder
// of its own, without a display.

#include "historyfiles.h"
#include "store/history/historycsv.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Exported
{
    int status = -1;
    QString out, err;
};

class ExportHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder is the executable's own: a link to the built program in a
        // temporary folder, a copy where links cannot be made.
        const QString program = dir.filePath(QStringLiteral("qorvinmon"));
        if (::link(QORVINMON_EXECUTABLE, program.toUtf8().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QORVINMON_EXECUTABLE), program));
        }
    }

    Exported run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(dir.filePath(QStringLiteral("qorvinmon")),
                      QStringList{QStringLiteral("--export-history")} + arguments);
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    void writeHistory(const HistoryBatch &batch)
    {
        ASSERT_TRUE(WriteServerList(dir.filePath(QStringLiteral("ServerList.mdb")), {1, 2}));
        HistoryWriter writer(historyPath, dir.filePath(QStringLiteral("ServerList.mdb")),
                             HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }

    QTemporaryDir dir;
    const QString historyPath = dir.filePath(QStringLiteral("History.db"));
};

TEST_F(ExportHistoryTest, WritesChosenServersAndTimes)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 600;
    writeHistory({Result(1, t, SocketOutcome::Ok, 5, 1), Result(1, t + 60, SocketOutcome::Ok, 6, 1),
                  Result(2, t, SocketOutcome::Error, std::nullopt, 2),
                  Result(2, t + 60, SocketOutcome::Timeout, std::nullopt, std::nullopt, 11010)});
    const QString from = QDateTime::fromSecsSinceEpoch(t + 30).toString(Qt::ISODate);
    const QString to = QDateTime::fromSecsSinceEpoch(t + 90).toString(Qt::ISODate);
    const QString header = QString::fromLatin1(HistoryCsvHeader) + QStringLiteral("\r\n");
    const QString one = IsoLocalTime(t) + QStringLiteral(",1,server 1,127.0.0.1,7001,ok,5,1,0\r\n");
    const QString two =
        IsoLocalTime(t + 60) + QStringLiteral(",1,server 1,127.0.0.1,7001,ok,6,1,0\r\n");
    const QString three =
        IsoLocalTime(t) + QStringLiteral(",2,server 2,127.0.0.2,7002,error,,2,0\r\n");
    const QString four =
        IsoLocalTime(t + 60) + QStringLiteral(",2,server 2,127.0.0.2,7002,timeout,,,11010\r\n");
    const struct
    {
        QStringList arguments;
        QString out;
    } cases[] = {
        {{}, header + one + two + three + four},
        {{QStringLiteral("--server"), QStringLiteral("2")}, header + three + four},
        {{QStringLiteral("--from"), from}, header + two + four},
        {{QStringLiteral("--to"), from}, header + one + three},
        {{QStringLiteral("--server"), QStringLiteral("1"), QStringLiteral("--from"), from,
          QStringLiteral("--to"), to},
         header + two},
        {{QStringLiteral("--server"), QStringLiteral("9")}, header},
    };
    for (const auto &c : cases) {
        const Exported exported = run(c.arguments);
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
        EXPECT_EQ(exported.out, c.out);
        EXPECT_TRUE(exported.err.isEmpty()) << exported.err.toStdString();
    }
}

TEST_F(ExportHistoryTest, MissingOrUnreadableFileSaysSoAndFails)
{
    Exported missing = run({});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err, QStringLiteral("历史记录文件不存在：%1\n").arg(historyPath));
    EXPECT_FALSE(QFile::exists(historyPath)); // reading never makes one

    const QByteArray garbage(4096, 'z');
    {
        QFile file(historyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    const Exported damaged = run({});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.out.isEmpty());
    EXPECT_TRUE(
        damaged.err.startsWith(QStringLiteral("无法读取历史记录文件 %1：").arg(historyPath)))
        << damaged.err.toStdString();
    QFile file(historyPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage); // left as it was
}

TEST_F(ExportHistoryTest, ArgumentsItDoesNotKnowAreRefused)
{
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--server")},
          QStringList{QStringLiteral("--server"), QStringLiteral("x")},
          QStringList{QStringLiteral("--from"), QStringLiteral("yesterday")},
          QStringList{QStringLiteral("--colour"), QStringLiteral("red")}}) {
        const Exported refused = run(arguments);
        EXPECT_EQ(refused.status, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("用法："))) << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
}

} // namespace
