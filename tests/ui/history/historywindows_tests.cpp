// The history window and the availability report over real history files.

#include "historyfiles.h"
#include "ui/history/formavailability.h"
#include "ui/history/formhistory.h"
#include "ui/history/historychart.h"
#include "ui/history/historyranges.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The report reads on a worker thread: waits until it shows the range asked for.
void Shown(FormAvailability &report)
{
    if (!report.Loading())
        return;
    QSignalSpy shown(&report, &FormAvailability::RangeShown);
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_FALSE(report.Loading());
}

// Fixture that writes 60 results, 20 for each of three servers, through the real HistoryWriter
// into a temporary folder. The tests then open the windows on that file, so the percentages they
// expect follow from the pattern written in SetUp.
class HistoryWindowsTest : public ::testing::Test
{
protected:
    // Three servers over the last ten minutes: one answering, one answering wrongly,
    // one refusing; the answering one loses every fourth echo.
    void SetUp() override
    {
        ASSERT_TRUE(WriteServerList(listPath, {1, 2, 3}));
        HistoryBatch batch;
        // 20 rounds 30 seconds apart, from now - 600 up to now - 30.
        for (int k = 0; k < 20; ++k) {
            const qint64 t = now - 600 + 30 * k;
            // The echo is lost at k = 0, 4, 8, 12 and 16, that is 5 of 20, which gives the 25.00%
            // expected throughout. The socket outcome stays Ok in those rounds too.
            batch.push_back(k % 4 == 0 ? Result(1, t, SocketOutcome::Ok, 5 + k, std::nullopt, 11010)
                                       : Result(1, t, SocketOutcome::Ok, 5 + k, 1 + k % 3));
            batch.push_back(Result(2, t, SocketOutcome::WrongReply, 9, 2));
            batch.push_back(Result(3, t, SocketOutcome::Error, std::nullopt, 2));
        }
        // The last entry pushed is server 3's result at now - 30, and it alone carries the flag.
        batch.back().failing = true;
        // The writer is local, so it is gone before a test body opens the file for reading.
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }

    // Must stay above the two paths: members are initialised in order of declaration, and both
    // paths are built from this folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
};

TEST_F(HistoryWindowsTest, HistoryWindowDrawsTheServersResultsAndSums)
{
    FormHistory form(path, 1, QString());
    form.resize(900, 500);
    form.show();
    HistoryChart *chart = form.Chart();
    ASSERT_GT(chart->columnCount(), 0);
    // The last hour: every result falls in the plot; hovering over one names its values.
    QString hover;
    for (int x = 0; x < chart->width() && hover.isEmpty(); ++x)
        hover = chart->textAt(QPoint(x, chart->height() / 2));
    EXPECT_TRUE(hover.contains(QStringLiteral("Ping:"))) << hover.toStdString();
    EXPECT_TRUE(hover.contains(QStringLiteral("Socket:")));
    const QString summary = form.SummaryText();
    // Each share with the runs it counts; a day over ten minutes of data says so.
    EXPECT_TRUE(summary.contains(QStringLiteral("所选范围：可用率 100.00%（20次运行），Ping丢失率 "
                                                "25.00%（20个Ping）；数据仅覆盖10分钟")))
        << summary.toStdString();
    EXPECT_TRUE(
        summary.contains(QStringLiteral("最近24小时：可用率 100.00%（20次运行），"
                                        "Ping丢失率 25.00%（20个Ping）；数据仅覆盖10分钟")));
    EXPECT_TRUE(summary.contains(QStringLiteral("最近30天：可用率 100.00%（20次运行）")));
    EXPECT_TRUE(form.ProblemText().isEmpty());

    for (int range = 0; range < 5; ++range) {
        form.ShowRange(range);
        EXPECT_TRUE(form.SummaryText().contains(QStringLiteral("Ping丢失率 25.00%"))) << range;
    }

    const QString csv = dir.filePath(QStringLiteral("one.csv"));
    ASSERT_TRUE(form.SaveCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 21); // the header and twenty results
}

TEST_F(HistoryWindowsTest, HistoryWindowShowsWhyItHasNothing)
{
    // The first case passes a problem in with a readable file and expects it word for word; the
    // second passes none and names a file that does not exist, so the window has to find the
    // failure itself.
    const struct
    {
        QString problem;
        QString file;
        QString shown;
    } cases[] = {
        {QStringLiteral("历史记录无法写入(x)：disk full"), path,
         QStringLiteral("历史记录无法写入(x)：disk full")},
        {QString(), dir.filePath(QStringLiteral("none.db")),
         QStringLiteral("无法读取历史记录文件")},
    };
    for (const auto &c : cases) {
        FormHistory form(c.file, 1, c.problem);
        EXPECT_TRUE(form.ProblemText().startsWith(c.shown)) << form.ProblemText().toStdString();
    }
    // The file is readable but has no results for id 42, which is reported in the server label.
    FormHistory unknown(path, 42, QString());
    EXPECT_TRUE(unknown.findChild<QLabel *>(QStringLiteral("lbServer"))
                    ->text()
                    .contains(QStringLiteral("尚无历史记录")));
}

TEST_F(HistoryWindowsTest, DamagedPageIsShownInsteadOfPartialSums)
{
    // Both tables the results can be in: just after the hour the fixture's ten minutes are
    // already rolled into the hour's buckets.
    ASSERT_TRUE(DamageTablePage(path, "raw"));
    ASSERT_TRUE(DamageTablePage(path, "bucket"));
    const QString said = QStringLiteral("无法读取历史记录文件 %1：").arg(path);

    FormHistory window(path, 1, QString());
    EXPECT_TRUE(window.ProblemText().startsWith(said)) << window.ProblemText().toStdString();
    EXPECT_TRUE(window.SummaryText().isEmpty()) << window.SummaryText().toStdString();

    FormAvailability report(path);
    Shown(report);
    EXPECT_EQ(report.Table()->rowCount(), 0);
    const QLabel *problem = report.findChild<QLabel *>(QStringLiteral("lbProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->text().startsWith(said)) << problem->text().toStdString();
}

TEST_F(HistoryWindowsTest, ReportListsEveryServerWorstFirstAndSorts)
{
    FormAvailability report(path);
    Shown(report);
    QTableWidget *table = report.Table();
    ASSERT_EQ(table->rowCount(), 3);
    const auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, c)->text();
        return texts;
    };
    // The refusing server first: as unavailable as the wrong one, and not even reached.
    EXPECT_EQ(column(0),
              QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("0.00%"), QStringLiteral("0.00%"),
                                      QStringLiteral("100.00%")}));
    EXPECT_EQ(column(6)[2], QStringLiteral("25.00%"));
    EXPECT_EQ(column(8)[0], QStringLiteral("-")); // no socket time without a reply

    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    const QString csv = dir.filePath(QStringLiteral("report.csv"));
    ASSERT_TRUE(report.SaveCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // header, three servers, and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("ID,"));
    EXPECT_TRUE(lines[1].startsWith("1,server 1,127.0.0.1,7001,100.00%,20,25.00%,20,"));
}

TEST_F(HistoryWindowsTest, ReportSaysTheRunsAndThePeriodBehindEachFigure)
{
    FormAvailability report(path);
    report.show();
    Shown(report);
    QTableWidget *table = report.Table();
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList captions = {QStringLiteral("探测次数"), QStringLiteral("Ping次数"),
                                  QStringLiteral("数据时段")};
    for (const QString &caption : captions) {
        int column = -1;
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == caption)
                column = c;
        ASSERT_GE(column, 0) << caption.toStdString();
        // Twenty runs over ten minutes, for each server; asked for 24 hours.
        const QString expected =
            caption == QStringLiteral("数据时段") ? QStringLiteral("10分钟") : QStringLiteral("20");
        EXPECT_EQ(table->item(0, column)->text(), expected) << caption.toStdString();
        if (caption == QStringLiteral("探测次数")) {
            // Visible without scrolling at the report's own size.
            const QHeaderView *header = table->horizontalHeader();
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      table->viewport()->width());
        }
    }
    const QLabel *data = report.findChild<QLabel *>(QStringLiteral("lbData"));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("数据实际覆盖：")));
    EXPECT_TRUE(data->text().endsWith(QStringLiteral("（10分钟）"))) << data->text().toStdString();
}

TEST_F(HistoryWindowsTest, BucketAtTheStartOfARangeCountsWholeAndTheWindowsSaySo)
{
    // A file of its own with one server a week ago: two results in each of two hours,
    // kept only as hourly buckets, so the 7-day range starts inside one of them.
    const QString weekPath = dir.filePath(QStringLiteral("week.db"));
    const qint64 weekAgo = now - 7 * 86400;
    const qint64 hour = weekAgo - weekAgo % 3600;
    {
        HistoryWriter writer(weekPath, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write({Result(1, hour + 1, SocketOutcome::Ok, 5, 1),
                      Result(1, hour + 3599, SocketOutcome::Ok, 5, 1),
                      Result(1, hour + 3601, SocketOutcome::Timeout, std::nullopt, 1),
                      Result(1, hour + 7199, SocketOutcome::Timeout, std::nullopt, 1)});
    }
    ASSERT_EQ(CountRows(weekPath, "SELECT count(*) FROM raw"), 0);

    // The range ends a second after it is shown: the texts are those of one of the
    // seconds the windows took to read.
    const auto texts = [&](qint64 shownAt) {
        const qint64 to = shownAt + 1, from = to - 7 * 86400;
        const qint64 hourStart = from - from % 3600;
        if (hourStart == from) // on an hour's edge: nothing to widen
            return std::pair{QStringLiteral("统计时段：%1").arg(PeriodText({from, to})), QString()};
        const QString period = PeriodText({hourStart, to});
        return std::pair{QStringLiteral("实际统计时段：%1（所选范围的一端落在只剩汇总记录的"
                                        "时段内，该时段整段计入）")
                             .arg(period),
                         QStringLiteral("个Ping）（实际统计时段 %1）；").arg(period)};
    };
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    FormAvailability report(weekPath);
    report.ShowRange(2);
    Shown(report);
    FormHistory window(weekPath, 1, QString());
    window.ShowRange(2);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QString range = window.SummaryText().split(u'\n').value(0);
    bool reportSaid = false, windowSaid = false;
    for (qint64 second = before; second <= after; ++second) {
        const auto [reportText, rangeEnd] = texts(second);
        reportSaid = reportSaid || report.CoveredText() == reportText;
        windowSaid = windowSaid
                     || (rangeEnd.isEmpty() ? !range.contains(QStringLiteral("实际统计时段"))
                                            : range.contains(rangeEnd));
    }
    EXPECT_TRUE(reportSaid) << report.CoveredText().toStdString();
    EXPECT_TRUE(windowSaid) << range.toStdString();
}

} // namespace
