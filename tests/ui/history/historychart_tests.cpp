// The history chart drawn offscreen over a history a user would have, at every range:
// counted in pixels of the colours it draws with, not in the columns it computes.

#include "charthistory.h"
#include "ui/history/formhistory.h"
#include "ui/history/historychart.h"
#include "ui/history/historyranges.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace Colors = HistoryChartColors;

bool near(QRgb pixel, const QColor &color)
{
    constexpr int Slack = 40; // antialiased edges of a line over its band
    return std::abs(qRed(pixel) - color.red()) <= Slack
           && std::abs(qGreen(pixel) - color.green()) <= Slack
           && std::abs(qBlue(pixel) - color.blue()) <= Slack;
}

// The columns of pixels between x0 and x1 (both included) in which some pixel of `area`
// has the colour.
int columnsWith(const QImage &image, const QRect &area, int x0, int x1, const QColor &color)
{
    int found = 0;
    for (int x = std::max(x0, area.left()); x <= std::min(x1, area.right()); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (near(image.pixel(x, y), color)) {
                ++found;
                break;
            }
    return found;
}

// Whether the strip between x0 and x1 holds the lines of a hatch: shades darker than the
// tint under them along its middle row.
bool hatched(const QImage &image, const QRect &strip, int x0, int x1)
{
    int darkest = 255, lightest = 0;
    for (int x = x0; x <= x1; ++x) {
        const int gray = qGray(image.pixel(x, strip.center().y()));
        darkest = std::min(darkest, gray);
        lightest = std::max(lightest, gray);
    }
    return lightest - darkest >= 20;
}

class HistoryChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(history.write(path, dir.filePath(QStringLiteral("ServerList.mdb"))));
        form.emplace(path, 1, QString());
        form->resize(900, 560);
        form->show();
        chart = form->Chart();
    }

    void move(const QPoint &at)
    {
        QMouseEvent event(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    ChartHistory history;
    std::optional<FormHistory> form;
    HistoryChart *chart = nullptr;
};

TEST_F(HistoryChartTest, LinesSpanTheDataAndOutagesShowAtEveryRange)
{
    const struct
    {
        qint64 from, to;
    } stretches[] = {{history.recentFrom, history.now}, {history.oldFrom, history.oldTo}};
    for (int range = 0; range < int(HistoryRanges.size()); ++range) {
        SCOPED_TRACE(range);
        form->ShowRange(range);
        const QImage image = chart->grab().toImage();
        const QRect plot = chart->plotArea(), strip = chart->stripArea();
        const qint64 rangeFrom = history.now - HistoryRanges[size_t(range)].seconds;
        // Both lines cover every stretch of data in the range, a column or two aside.
        for (const auto &stretch : stretches) {
            if (stretch.to <= rangeFrom)
                continue;
            const double left = chart->xOf(std::max(stretch.from, rangeFrom));
            const double right = chart->xOf(stretch.to);
            // A stretch a few columns wide counts as one around it.
            const bool narrow = right - left < 8;
            const int x0 = narrow ? int(left) - 1 : int(left) + 2;
            const int x1 = narrow ? int(right) + 1 : int(right) - 2;
            const int span = narrow ? 1 : x1 - x0 + 1;
            for (const QColor &line : {Colors::Echo, Colors::Socket})
                EXPECT_GE(columnsWith(image, plot, x0, x1, line), span * 9 / 10)
                    << line.name().toStdString() << " over " << x0 << "–" << x1;
        }
        // Each outage in the range has red marks in the strip where it was.
        for (const qint64 outage : {history.recentOutage, history.oldOutage}) {
            if (outage < rangeFrom)
                continue;
            const int x = int(chart->xOf(outage));
            const int x1 = int(chart->xOf(outage + ChartHistory::Outage));
            // Wide enough to be seen at a glance even where it lasts a column or less (the
            // mark of an hourly bucket starts up to a bucket's width before the outage).
            EXPECT_GE(columnsWith(image, strip, x - 6, x1 + 2, Colors::Failed), 3) << outage;
        }
        // Before the data, and in the days without any, nothing is drawn as answered; the
        // time is hatched instead. The old results are kept as hourly buckets, which stand
        // for their whole hour.
        const std::pair<qint64, qint64> empty[] = {
            {rangeFrom, history.oldFrom - history.oldFrom % 3600},
            {history.oldTo - history.oldTo % 3600 + 3600, history.recentFrom}};
        for (const auto &[from, to] : empty) {
            const int x0 = int(chart->xOf(std::max(from, rangeFrom))) + 3;
            const int x1 = int(chart->xOf(to)) - 3;
            EXPECT_EQ(columnsWith(image, strip, x0, x1, Colors::Answered), 0) << x0 << "–" << x1;
            EXPECT_EQ(columnsWith(image, plot, x0, x1, Colors::Echo), 0) << x0 << "–" << x1;
            if (x1 - x0 >= 10) {
                EXPECT_TRUE(hatched(image, strip, x0, x1)) << x0 << "–" << x1;
            }
        }
    }
}

TEST_F(HistoryChartTest, HoverShowsTheNearestRunInABoxInsideTheWidget)
{
    const auto time = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // Over a day, the hours before the data show its first run.
    form->ShowRange(1);
    const QRect plot = chart->plotArea();
    const int middle = plot.center().y();
    EXPECT_TRUE(chart->textAt({plot.left() + 3, middle}).startsWith(time(history.recentFrom)))
        << chart->textAt({plot.left() + 3, middle}).toStdString();
    EXPECT_TRUE(chart->textAt({plot.left() - 3, middle}).isEmpty());

    // Over an hour at a 10 s interval most columns hold no result: each shows one anyway.
    form->ShowRange(0);
    int empty = 0;
    for (int x = plot.left(); x <= plot.right(); ++x)
        empty += chart->textAt({x, middle}).isEmpty();
    EXPECT_EQ(empty, 0);

    // Near every edge, where the newest results are too, the box stays inside.
    for (const QPoint &at : {plot.topRight(), plot.bottomRight(), plot.topLeft(),
                             QPoint(plot.left(), chart->stripArea().bottom()), plot.center()}) {
        move(at);
        const QRect box = chart->hoverBox();
        EXPECT_FALSE(box.isEmpty()) << at.x() << "," << at.y();
        EXPECT_TRUE(chart->rect().contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_FALSE(box.contains(at)); // beside the pointer, never under it
    }
    move({0, 0});
    EXPECT_TRUE(chart->hoverBox().isEmpty());
}

TEST_F(HistoryChartTest, TimeWithoutResultsEndsAndStartsAtResultsNotAtBucketEdges)
{
    // Over 30 days the old results are hourly buckets; the first and the last of them are
    // only partly filled, and the time without results reaches right up to the results.
    form->ShowRange(3);
    const std::vector<HistoryPeriod> &gaps = chart->gaps();
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_NEAR(double(gaps[0].to), double(history.oldFrom), 1.0);
    EXPECT_NEAR(double(gaps[1].from), double(history.oldTo), double(ChartHistory::OldStep));
    EXPECT_NEAR(double(gaps[1].to), double(history.recentFrom), 1.0);
}

TEST_F(HistoryChartTest, SumsSayHowMuchOfTheirRangeTheDataCovers)
{
    form->ShowRange(0);
    const QStringList lines = form->SummaryText().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    // The hour in full; a day over an hour of data; a week and a month over the days with
    // results only, the three days without any left out.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("；数据覆盖整个时段"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("；数据仅覆盖1小时，"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("；数据仅覆盖4天"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("；数据仅覆盖7天"))) << lines[3].toStdString();
}

TEST(HistoryChartRuns, RunsLeftOutAfterAFailureAreMarkedAndCountedAsFailed)
{
    // A server refusing for four runs, the probe left out after each refusal; then a run
    // left out for another reason (the monitor's own network down), counted nowhere.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_TRUE(WriteServerList(listPath, {1}));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const SocketOutcome outcomes[] = {SocketOutcome::Ok,        SocketOutcome::Error,
                                      SocketOutcome::NotProbed, SocketOutcome::Error,
                                      SocketOutcome::NotProbed, SocketOutcome::Ok,
                                      SocketOutcome::NotProbed};
    HistoryBatch batch;
    for (size_t k = 0; k < std::size(outcomes); ++k) {
        const qint64 t = now - 350 + 50 * qint64(k);
        const bool ok = outcomes[k] == SocketOutcome::Ok;
        batch.push_back(Result(1, t, outcomes[k], ok ? std::optional<qint64>(5) : std::nullopt, 2));
        batch.back().afterFailure = k == 2 || k == 4;
    }
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }
    FormHistory form(path, 1, QString());
    form.resize(900, 560);
    form.show();
    HistoryChart *chart = form.Chart();
    const QImage image = chart->grab().toImage();
    const QRect strip = chart->stripArea();
    const auto markAt = [&](size_t k, const QColor &color) {
        const int x = int(chart->xOf(batch[k].t)) + 1;
        return columnsWith(image, strip, x, x, color) == 1;
    };
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_TRUE(markAt(k, Colors::Failed)) << k;
    EXPECT_TRUE(markAt(6, Colors::NotProbed));
    EXPECT_FALSE(markAt(6, Colors::Answered));
    // Six runs count: two answered.
    const QString line = form.SummaryText().split(u'\n').value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("可用率 33.33%（6次运行）"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("数据仅覆盖6分钟"))) << line.toStdString();
}

} // namespace
