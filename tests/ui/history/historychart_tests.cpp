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

// An hour of runs of five echoes every 10 s, in thirds: every echo answered (10 to 50 ms),
// one lost (10 to 40 ms), all lost; the socket time far above them.
class HistoryChartSpreadTest : public ::testing::Test
{
protected:
    static constexpr qint64 Step = 10, Third = 1200;

    void SetUp() override
    {
        ASSERT_TRUE(WriteServerList(listPath, {1}));
        HistoryBatch batch;
        for (qint64 t = from; t < now; t += Step) {
            const qint64 part = (t - from) / Third;
            const QList<qint64> answered =
                part == 0
                    ? QList<qint64>{10000, 20000, 30000, 40000, 50000}
                    : (part == 1 ? QList<qint64>{10000, 20000, 30000, 40000} : QList<qint64>{});
            HistoryRecord r = Result(
                1, t, SocketOutcome::Ok, 90,
                answered.isEmpty() ? std::nullopt : std::optional<qint64>(part == 0 ? 30 : 25),
                11010);
            r.echoes = EchoSpreadOf(5, answered);
            batch.push_back(r);
        }
        HistoryWriter writer(path, listPath, HistoryRetention{});
        ASSERT_TRUE(writer.open());
        writer.write(batch);
    }

    // How blue a pixel is beside its red: the band's shade over the plot's grey tint.
    static int blueness(QRgb pixel) { return qBlue(pixel) - qRed(pixel); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 from = now - 3 * Third;
};

TEST_F(HistoryChartSpreadTest, SpreadIsGradedAroundAMedianColouredByLoss)
{
    FormHistory form(path, 1, QString());
    form.resize(900, 560);
    form.show();
    form.ShowRange(0); // one hour
    HistoryChart *chart = form.Chart();
    const QImage image = chart->grab().toImage();
    const auto xAt = [&](qint64 third) {
        return int(chart->xOf(from + third * Third + Third / 2));
    };
    const auto pixel = [&](int x, qint64 us) { return image.pixel(x, int(chart->yOfUs(us))); };
    // Between the quartiles (15–45 ms) darker than out to min and max, darker than outside.
    const int x = xAt(0);
    EXPECT_GT(blueness(pixel(x, 20000)), blueness(pixel(x, 12000)) + 15);
    EXPECT_GT(blueness(pixel(x, 12000)), blueness(pixel(x, 60000)) + 10);
    EXPECT_GT(blueness(pixel(x, 42000)), blueness(pixel(x, 48000)) + 15);
    // The median by the loss of its runs: none, some (25 ms), all (held at 25 ms).
    const struct
    {
        qint64 third, medianUs;
        QColor color;
    } medians[] = {
        {0, 30000, Colors::NoLoss}, {1, 25000, Colors::SomeLoss}, {2, 25000, Colors::AllLost}};
    const QRect plot = chart->plotArea();
    for (const auto &m : medians) {
        SCOPED_TRACE(m.third);
        const int y = int(chart->yOfUs(m.medianUs));
        const QRect around(xAt(m.third) - 20, y - 2, 41, 5);
        EXPECT_GE(columnsWith(image, around, around.left(), around.right(), m.color), 38);
        for (const QColor &other : {Colors::NoLoss, Colors::SomeLoss, Colors::AllLost})
            if (other != m.color) {
                EXPECT_EQ(columnsWith(image, around, around.left(), around.right(), other), 0);
            }
        // No band where no echo came back.
        if (m.third == 2) {
            EXPECT_LE(blueness(pixel(xAt(2), 15000)),
                      blueness(image.pixel(xAt(2), plot.bottom() - 2)) + 3);
        }
    }
    // Loss counts echoes: 120 runs of 1 lost, 120 of 5, over 360 runs of 5.
    EXPECT_TRUE(form.SummaryText().contains(QStringLiteral("Ping丢失率 40.00%（1800个Ping）")))
        << form.SummaryText().toStdString();
}

TEST_F(HistoryChartTest, RunsOfOneEchoDrawNoSpreadNorLossColours)
{
    form->ShowRange(0);
    const QImage image = chart->grab().toImage();
    const QRect all = image.rect();
    for (const QColor &color : {Colors::NoLoss, Colors::SomeLoss, Colors::AllLost})
        EXPECT_EQ(columnsWith(image, all, all.left(), all.right(), color), 0)
            << color.name().toStdString();
    EXPECT_GT(columnsWith(image, chart->plotArea(), 0, image.width(), Colors::Echo), 100);
}

} // namespace
