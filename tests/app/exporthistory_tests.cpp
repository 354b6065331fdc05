// qorvinmon --export-history as a user runs it: the real executable in a program folder
// of its own, without a display.

#include "historyfiles.h"
#include "manualclock.h"
#include "store/history/historycsv.h"
#include "table/isotime.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What one run of the program left behind. The status stays -1 when the run timed out or crashed,
// a value none of the tests expects.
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
        // A hard link has a path of its own in the temporary folder. A symbolic link would be
        // resolved to the built program, and the program folder would be the build's.
        if (::link(QORVINMON_EXECUTABLE, program.toUtf8().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QORVINMON_EXECUTABLE), program));
        }
    }

    // Runs the program; `zone` sets its local time zone (TZ) when given.
    Exported run(const QStringList &arguments, const QString &zone = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!zone.isEmpty())
            environment.insert(QStringLiteral("TZ"), zone);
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

    // Makes the server list with servers 1 and 2, then stores the batch under the default
    // retention. The writer is local, so it is gone before a test starts the program. A failed
    // assertion leaves only this helper, not the test that called it.
    void writeHistory(const HistoryBatch &batch)
    {
        ASSERT_TRUE(WriteServerList(dir.filePath(QStringLiteral("ServerList.mdb")), {1, 2}));
        HistoryWriter writer(historyPath, dir.filePath(QStringLiteral("ServerList.mdb")),
                             HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }

    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it.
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
    const QString one =
        IsoTime::formatLocal(t) + QStringLiteral(",1,server 1,127.0.0.1,7001,ok,5,1,0\r\n");
    const QString two =
        IsoTime::formatLocal(t + 60) + QStringLiteral(",1,server 1,127.0.0.1,7001,ok,6,1,0\r\n");
    const QString three =
        IsoTime::formatLocal(t) + QStringLiteral(",2,server 2,127.0.0.2,7002,error,,2,0\r\n");
    const QString four = IsoTime::formatLocal(t + 60)
                         + QStringLiteral(",2,server 2,127.0.0.2,7002,timeout,,,11010\r\n");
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

TEST_F(ExportHistoryTest, EndsInsideABucketWriteItWholeAndSaySo)
{
    // 2026-01-01 06:00 and 07:00 UTC, kept only as hourly buckets.
    constexpr qint64 h6 = 1767225600 + 6 * 3600, h7 = h6 + 3600;
    const QString list = dir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_TRUE(WriteServerList(list, {1}));
    HistoryRetention retention;
    retention.rawHours = 1;
    {
        HistoryWriter writer(historyPath, list, retention);
        ASSERT_TRUE(writer.open());
        writer.write({Result(1, h6 + 900, SocketOutcome::Ok, 5, 1),
                      Result(1, h6 + 2700, SocketOutcome::Ok, 5, 1),
                      Result(1, h7 + 900, SocketOutcome::Error, std::nullopt, 2),
                      Result(1, h7 + 2700, SocketOutcome::Error, std::nullopt, 2)},
                     h7 + 3 * 3600);
    }
    const auto iso = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(Qt::ISODate);
    };
    const QString header = QString::fromLatin1(HistoryCsvHeader) + QStringLiteral("\r\n");
    const QString six =
        IsoTime::formatLocal(h6) + QStringLiteral(",1,server 1,127.0.0.1,7001,ok,5,1,0\r\n");
    const QString seven =
        IsoTime::formatLocal(h7) + QStringLiteral(",1,server 1,127.0.0.1,7001,error,,2,0\r\n");
    const auto since = [](qint64 t) {
        return QStringLiteral("注意：--from 落在只剩汇总记录的时段内，该时段整段导出，自 %1 起。\n")
            .arg(IsoTime::formatLocal(t));
    };
    const auto until = [](qint64 t) {
        return QStringLiteral("注意：--to 落在只剩汇总记录的时段内，该时段整段导出，至 %1 止。\n")
            .arg(IsoTime::formatLocal(t));
    };
    const struct
    {
        const char *range;
        qint64 from, to;
        QString out, err;
    } cases[] = {
        {"on the hours' edges", h6, h7, header + six, QString()},
        {"both ends inside buckets", h6 + 1800, h7 + 1800, header + six + seven,
         since(h6) + until(h7 + 3600)},
        {"inside one bucket", h6 + 1200, h6 + 1500, header + six, since(h6) + until(h7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        const Exported exported =
            run({QStringLiteral("--from"), iso(c.from), QStringLiteral("--to"), iso(c.to)});
        EXPECT_EQ(exported.status, 0);
        EXPECT_EQ(exported.out, c.out);
        EXPECT_EQ(exported.err, c.err);
    }
}

TEST_F(ExportHistoryTest, MissingOrUnreadableFileSaysSoAndFails)
{
    // No history has been written in this test, so the folder holds only the program.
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

TEST_F(ExportHistoryTest, DamagedPageSaysSoAndFails)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 600;
    writeHistory({Result(1, t, SocketOutcome::Ok, 5, 1), Result(2, t, SocketOutcome::Ok, 6, 1)});
    ASSERT_TRUE(DamageTablePage(historyPath, "raw"));
    const Exported damaged = run({});
    // Standard output is not required to be empty here, unlike for a file that is garbage from the
    // start; only record lines are ruled out below.
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(
        damaged.err.startsWith(QStringLiteral("无法读取历史记录文件 %1：").arg(historyPath)))
        << damaged.err.toStdString();
    EXPECT_FALSE(damaged.out.contains(QStringLiteral("server 1"))); // no partial lines
}

TEST_F(ExportHistoryTest, ArgumentsItDoesNotKnowAreRefused)
{
    const struct
    {
        QStringList arguments;
        QString says;
    } cases[] = {
        {{QStringLiteral("--server")}, QStringLiteral("--server 后面缺少值")},
        {{QStringLiteral("--server"), QStringLiteral("x")}, QStringLiteral("服务器ID不是整数：x")},
        {{QStringLiteral("--colour"), QStringLiteral("red")},
         QStringLiteral("未知的参数：--colour")},
        // An unknown option alone is unknown, not an option that lacks its value.
        {{QStringLiteral("--bogus")}, QStringLiteral("未知的参数：--bogus")},
        {{QStringLiteral("--server"), QStringLiteral("1"), QStringLiteral("--bogus")},
         QStringLiteral("未知的参数：--bogus")},
    };
    for (const auto &c : cases) {
        const Exported refused = run(c.arguments);
        EXPECT_EQ(refused.status, 2) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(refused.err.contains(c.says)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("用法："))) << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
}

TEST_F(ExportHistoryTest, TimesAreReadStrictlyOrRefusedWithTheirText)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 600;
    writeHistory({Result(1, t, SocketOutcome::Ok, 5, 1)});
    // Berlin skips 02:00-03:00 on 2026-03-29.
    const QString zone = QStringLiteral("Europe/Berlin");
    for (const QString &bad :
         {QStringLiteral("2026-03-29Tnonsense"), QStringLiteral("2026-03-29T25:00:00"),
          QStringLiteral("2026-03-29T8:00"), QStringLiteral("2026-03-29 02:45:00"),
          QStringLiteral("2026-03-29T02:30"), QStringLiteral("yesterday"),
          QStringLiteral("2026-02-30")}) {
        for (const QString &option : {QStringLiteral("--from"), QStringLiteral("--to")}) {
            const Exported refused = run({option, bad}, zone);
            EXPECT_EQ(refused.status, 2) << option.toStdString() << ' ' << bad.toStdString();
            EXPECT_TRUE(refused.err.contains(QStringLiteral("无法识别的时间：") + bad))
                << refused.err.toStdString();
            EXPECT_TRUE(refused.out.isEmpty());
        }
    }
    const QString header = QString::fromLatin1(HistoryCsvHeader) + QStringLiteral("\r\n");
    for (const QString &good :
         {QStringLiteral("2026-03-29"), QStringLiteral("2026-03-29T03:30"),
          QStringLiteral("2026-03-29T01:59:59"), QStringLiteral("2026-03-29T02:30:00+02:00"),
          QStringLiteral("2026-03-29T00:30:00Z")}) {
        const Exported accepted = run({QStringLiteral("--to"), good}, zone);
        EXPECT_EQ(accepted.status, 0) << good.toStdString() << accepted.err.toStdString();
        EXPECT_EQ(accepted.out, header); // the result is later than each of them
    }
    // A bare date is the start of that local day.
    const QString today = QDateTime::fromSecsSinceEpoch(t).date().toString(Qt::ISODate);
    const Exported fromToday = run({QStringLiteral("--from"), today});
    EXPECT_EQ(fromToday.status, 0);
    EXPECT_EQ(fromToday.out.count(QStringLiteral("\r\n")), 2) << fromToday.out.toStdString();
}

TEST_F(ExportHistoryTest, TimesAreWrittenWithTheirNumericOffset)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - 600;
    writeHistory({Result(1, t, SocketOutcome::Ok, 5, 1)});
    const Exported utc = run({}, QStringLiteral("UTC"));
    const QString stamp = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
    ASSERT_EQ(utc.status, 0);
    // "+00:00" in UTC as everywhere else, never "Z".
    EXPECT_TRUE(utc.out.contains(stamp.chopped(1) + QStringLiteral("+00:00,1,")))
        << utc.out.toStdString();
    EXPECT_FALSE(utc.out.contains(QStringLiteral("Z,")));
}

TEST_F(ExportHistoryTest, LocalTimesAcrossBothDstChangesKeepTheirOffsets)
{
    // Berlin, every 10 minutes across the nights when DST begins (02:00 skipped) and ends
    // (02:00-03:00 twice), written on a clock the test moves.
    ASSERT_TRUE(WriteServerList(dir.filePath(QStringLiteral("ServerList.mdb")), {1}));
    ManualClock clock;
    HistoryRetention retention;
    retention.rawHours = 365 * 24; // both nights kept result by result
    HistoryWriter writer(historyPath, dir.filePath(QStringLiteral("ServerList.mdb")), retention,
                         clock);
    ASSERT_TRUE(writer.open());
    std::vector<qint64> times;
    for (const char *night : {"2026-03-28T23:00:00Z", "2026-10-24T23:00:00Z"}) {
        clock.setWallTime(QDateTime::fromString(QString::fromLatin1(night), Qt::ISODate));
        for (int k = 0; k < 24; ++k, clock.advanceMs(600'000)) {
            times.push_back(clock.now().toSecsSinceEpoch());
            writer.write({Result(1, times.back(), SocketOutcome::Ok, 5, 1)});
        }
    }
    const QString zone = QStringLiteral("Europe/Berlin");
    const Exported all = run({}, zone);
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    QStringList lines = all.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst(); // the header
    ASSERT_EQ(lines.size(), qsizetype(times.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto read = IsoTime::parse(lines[i].section(u',', 0, 0));
        ASSERT_TRUE(read) << lines[i].toStdString();
        EXPECT_EQ(read->toSecsSinceEpoch(), times[size_t(i)]) << lines[i].toStdString();
    }
    EXPECT_TRUE(all.out.contains(QStringLiteral("2026-03-29T01:50:00+01:00,")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("2026-03-29T03:00:00+02:00,")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("2026-10-25T02:30:00+02:00,")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("2026-10-25T02:30:00+01:00,")));
    // The local day of the longer night (25 hours) holds all of that night's results.
    const Exported night = run({QStringLiteral("--from"), QStringLiteral("2026-10-25"),
                                QStringLiteral("--to"), QStringLiteral("2026-10-26")},
                               zone);
    ASSERT_EQ(night.status, 0);
    EXPECT_EQ(night.out.count(QStringLiteral("\r\n")), 1 + 24);
}

} // namespace
