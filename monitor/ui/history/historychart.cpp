#include "ui/history/historychart.h"

#include "ui/history/historyranges.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int LeftMargin = 56;
constexpr int RightMargin = 12;
constexpr int LegendRowHeight = 20;
constexpr int BottomMargin = 40;
constexpr int StripGap = 3;
constexpr int StripHeight = 10;
// A run at least this wide in pixels gets a mark of its own, apart from its neighbours.
constexpr double OwnMarkWidth = 4;
// A failed run is marked at least this wide, so a short outage shows at a glance.
constexpr int FailedMarkWidth = 3;

namespace Colors = HistoryChartColors;

// Results this far apart or closer are neighbours, joined by the lines: a run missed,
// with some slack for runs that took a while.
qint64 reach(qint64 length)
{
    return 2 * length + length / 4;
}

QString msText(const std::optional<qint64> &value)
{
    return value ? QStringLiteral("%1 ms").arg(*value) : QStringLiteral("-");
}

QString timeText(qint64 t, qint64 range)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(t);
    if (range <= 86400)
        return time.toString(QStringLiteral("HH:mm"));
    return time.toString(range <= 31 * 86400
                             ? QCoreApplication::translate("DateFormat", "MM-dd HH:mm")
                             : QCoreApplication::translate("DateFormat", "yyyy-MM-dd"));
}

QColor outageColor()
{
    QColor outage = Colors::Failed;
    outage.setAlpha(55);
    return outage;
}

QBrush gapBrush(const QPalette &palette)
{
    QColor hatch = palette.color(QPalette::WindowText);
    hatch.setAlpha(70);
    return QBrush(hatch, Qt::BDiagPattern);
}

struct LegendEntry
{
    QBrush brush;
    QString caption;
};

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The bands of the spread, from the fastest to the slowest echo and between the quartiles:
// drawn one over the other, so darker nearer the median.
constexpr int OuterSpreadAlpha = 45, InnerSpreadAlpha = 90;

// The colour of an echo median by the share of echoes lost.
QColor lossColor(const HistoryBucket &b)
{
    if (b.lost == 0)
        return Colors::NoLoss;
    return b.lost < b.pinged ? Colors::SomeLoss : Colors::AllLost;
}

// The entries of the spread, with the thresholds of the median's colours.
std::vector<LegendEntry> spreadEntries()
{
    QLinearGradient grades(0, 0, 0, 10);
    grades.setColorAt(0, withAlpha(Colors::Echo, OuterSpreadAlpha));
    grades.setColorAt(0.5, withAlpha(Colors::Echo, OuterSpreadAlpha + InnerSpreadAlpha));
    grades.setColorAt(1, withAlpha(Colors::Echo, OuterSpreadAlpha));
    return {
        {QBrush(grades),
         QCoreApplication::translate("HistoryChart", "Ping分布（最小–最大，四分位）")},
        {Colors::NoLoss, QCoreApplication::translate("HistoryChart", "中位数：丢包0%")},
        {Colors::SomeLoss, QCoreApplication::translate("HistoryChart", "中位数：丢包1%–99%")},
        {Colors::AllLost, QCoreApplication::translate("HistoryChart", "全部丢失：丢包100%")},
    };
}

std::vector<LegendEntry> legendEntries(const QPalette &palette, bool spread)
{
    std::vector<LegendEntry> entries = {
        {Colors::Echo, QCoreApplication::translate("History", "Ping往返时间")},
        {Colors::Socket, QCoreApplication::translate("History", "Socket时间")},
        {Colors::Answered, QCoreApplication::translate("History", "正确回应")},
        {Colors::NotProbed, QCoreApplication::translate("History", "未探测")},
        {Colors::Failed, QCoreApplication::translate("History", "Socket失败")},
        {Colors::Lost, QCoreApplication::translate("History", "Ping丢失")},
        {outageColor(), QCoreApplication::translate("History", "故障期间")},
        {gapBrush(palette), QCoreApplication::translate("History", "暂无数据")},
    };
    if (spread) {
        const std::vector<LegendEntry> more = spreadEntries();
        entries.insert(entries.begin() + 1, more.begin(), more.end());
    }
    return entries;
}

int legendWidth(const QFontMetrics &metrics, const LegendEntry &entry)
{
    return 20 + metrics.horizontalAdvance(entry.caption) + 12;
}

} // namespace

// A series drawn as a median line in its band: the socket time or the echo round trip.
struct HistoryChart::Line
{
    size_t index;
    QColor color;
    std::optional<qint64> HistoryBucket::*min;
    std::optional<qint64> HistoryBucket::*med;
    std::optional<qint64> HistoryBucket::*max;
};

// The socket time first, so the echo line is drawn over it.
const HistoryChart::Line *HistoryChart::lineTable()
{
    static const Line lines[] = {
        {0, Colors::Socket, &HistoryBucket::sMin, &HistoryBucket::sMed, &HistoryBucket::sMax},
        {1, Colors::Echo, &HistoryBucket::pMin, &HistoryBucket::pMed, &HistoryBucket::pMax},
    };
    return lines;
}

HistoryChart::HistoryChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryChart"));
    // Without tracking, move events would arrive only while a mouse button is held down, and
    // hovering would show nothing.
    setMouseTracking(true);
    // The minimum width also keeps the bounds of the clamp in paintEvent in order, as its upper
    // bound is the width less 100.
    setMinimumSize(480, 240);
    setAttribute(Qt::WA_StyledBackground, true);
}

void HistoryChart::setData(qint64 from, qint64 to, const std::vector<HistoryBucket> &series,
                           const std::vector<HistoryChange> &changes)
{
    m_from = from;
    m_to = std::max(to, from + 1);
    m_series = series;
    m_changes = changes;
    m_interval = TypicalInterval(m_series);
    m_spread = hasSpread();
    placeLegend();
    findGaps();
    rebin();
    update();
}

int HistoryChart::columnCount() const
{
    return int(std::count_if(m_columns.begin(), m_columns.end(),
                             [](const std::optional<Column> &c) { return c.has_value(); }));
}

// The rows the legend takes at this width and font; kept, since every point drawn asks
// for the plot's place.
void HistoryChart::placeLegend()
{
    // Wrapped as paintLegend() wraps it.
    int x = LeftMargin;
    m_legendRows = 1;
    for (const LegendEntry &entry : legendEntries(palette(), m_spread)) {
        const int advance = legendWidth(fontMetrics(), entry);
        if (x > LeftMargin && x + advance > width() - RightMargin) {
            x = LeftMargin;
            ++m_legendRows;
        }
        x += advance;
    }
}

bool HistoryChart::hasSpread() const
{
    return std::any_of(m_series.begin(), m_series.end(),
                       [](const HistoryBucket &b) { return b.echoes.has_value(); });
}

QRect HistoryChart::plotArea() const
{
    return rect().adjusted(LeftMargin, LegendRowHeight * m_legendRows + 2, -RightMargin,
                           -BottomMargin);
}

QRect HistoryChart::stripArea() const
{
    const QRect plot = plotArea();
    return QRect(plot.left(), plot.bottom() + 1 + StripGap, plot.width(), StripHeight);
}

double HistoryChart::xOf(qint64 t) const
{
    const QRect plot = plotArea();
    return plot.left() + double(t - m_from) * plot.width() / double(m_to - m_from);
}

double HistoryChart::yOf(qint64 ms) const
{
    const QRect plot = plotArea();
    return plot.bottom() - double(ms) / double(m_top) * plot.height();
}

double HistoryChart::yOfUs(qint64 us) const
{
    const QRect plot = plotArea();
    return plot.bottom() - double(us) / 1000.0 / double(m_top) * plot.height();
}

void HistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLegend();
    rebin();
}

void HistoryChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        placeLegend();
        rebin();
    }
}

// The periods of the range without results: where more than a run is missing between
// the time one record's results stand for and the next record's first result.
void HistoryChart::findGaps()
{
    m_gaps.clear();
    qint64 covered = m_from, run = m_interval;
    for (const HistoryBucket &b : m_series) {
        const HistoryPeriod results = ResultsPeriod(b, m_interval);
        run = RunInterval(b, m_interval);
        if (results.from - covered > run + run / 4)
            m_gaps.push_back({std::max(covered, m_from), std::min(results.from, m_to)});
        covered = std::max(covered, results.to);
    }
    if (m_to - covered > run + run / 4)
        m_gaps.push_back({std::max(covered, m_from), m_to});
}

// Sums the series per column of pixels, so a year of results draws as fast as an hour; a
// bucket falls in the column of its middle.
void HistoryChart::rebin()
{
    const int width = std::max(1, plotArea().width());
    std::vector<BucketBuilder> builders(static_cast<size_t>(width));
    m_columns.assign(size_t(width), std::nullopt);
    const double perColumn = double(m_to - m_from) / width;
    const Line *lines = lineTable();
    for (const HistoryBucket &b : m_series) {
        const int c = int(std::floor(double(b.t + b.span / 2 - m_from) / perColumn));
        if (c < 0 || c >= width)
            continue;
        builders[size_t(c)].add(b);
        std::optional<Column> &column = m_columns[size_t(c)];
        if (!column) {
            column = Column{{}, b.first, b.last, 0, {}, {}};
            column->valueFirst.fill(std::numeric_limits<qint64>::max());
            column->valueLast.fill(std::numeric_limits<qint64>::min());
        }
        column->first = std::min(column->first, b.first);
        column->last = std::max(column->last, b.last);
        column->length = std::max(column->length, RecordLength(b, m_interval));
        // Runs of several echoes that all went unanswered still belong to the echo line.
        for (size_t k = 0; k < 2; ++k)
            if (b.*lines[k].med || (k == 1 && b.echoes)) {
                column->valueFirst[k] = std::min(column->valueFirst[k], b.first);
                column->valueLast[k] = std::max(column->valueLast[k], b.last);
            }
    }
    m_top = 1;
    for (size_t c = 0; c < size_t(width); ++c) {
        if (!m_columns[c])
            continue;
        m_columns[c]->sum = builders[c].finish();
        m_columns[c]->sum.t = m_columns[c]->first;
        m_top = std::max(
            {m_top, m_columns[c]->sum.sMax.value_or(0), m_columns[c]->sum.pMax.value_or(0)});
    }
    roundTop();
    // The run hovered is the one nearest to the pointer among the new columns.
    if (m_hover >= 0)
        m_hover = textAt(m_pointer).isEmpty() ? -1 : nearestColumn(m_pointer.x());
}

// A round top of the scale: 1, 2, 4 or 5 times a power of ten.
void HistoryChart::roundTop()
{
    qint64 step = 1;
    while (step * 10 < m_top)
        step *= 10;
    for (const qint64 factor : {1, 2, 4, 5, 10})
        if (step * factor >= m_top) {
            m_top = step * factor;
            break;
        }
}

bool HistoryChart::joined(const Column &a, const Column &b, size_t line) const
{
    return b.valueFirst[line] - a.valueLast[line] <= reach(std::max(a.length, b.length));
}

int HistoryChart::nearestColumn(int x) const
{
    const int count = int(m_columns.size());
    const int start = std::clamp(x - plotArea().left(), 0, count - 1);
    for (int distance = 0; distance < count; ++distance)
        for (const int c : {start - distance, start + distance})
            if (c >= 0 && c < count && m_columns[size_t(c)])
                return c;
    return -1;
}

QString HistoryChart::textAt(const QPoint &point) const
{
    const QRect plot = plotArea();
    if (point.x() < plot.left() || point.x() > plot.right() || point.y() < plot.top()
        || point.y() > stripArea().bottom())
        return {};
    const int c = nearestColumn(point.x());
    if (c < 0)
        return {};
    const Column &column = *m_columns[size_t(c)];
    const HistoryBucket &b = column.sum;
    const auto time = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(
            QCoreApplication::translate("DateFormat", "yyyy-MM-dd HH:mm:ss"));
    };
    QString text = column.last != column.first ? QCoreApplication::translate("History", "%1 至 %2")
                                                     .arg(time(column.first), time(column.last))
                                               : time(column.first);
    text +=
        QStringLiteral("\nPing: %1 (%2 – %3)").arg(msText(b.pMed), msText(b.pMin), msText(b.pMax));
    if (b.echoes && b.echoes->received > 0) {
        const auto ms = [](qint64 us) { return QString::number(double(us) / 1000.0, 'f', 3); };
        const EchoSpread &e = *b.echoes;
        text += u'\n'
                + QCoreApplication::translate(
                      "HistoryChart",
                      "Ping分布: 最小 %1  下四分位 %2  中位 %3  上四分位 %4  最大 %5 ms")
                      .arg(ms(e.min), ms(e.q1), ms(e.med), ms(e.q3), ms(e.max));
    }
    text += QStringLiteral("\nSocket: %1 (%2 – %3)")
                .arg(msText(b.sMed), msText(b.sMin), msText(b.sMax));
    text += QCoreApplication::translate("History", "\n正确回应 %1/%2，Ping丢失 %3/%4")
                .arg(b.ok)
                .arg(b.counted())
                .arg(b.lost)
                .arg(b.pinged);
    if (b.skipped > b.skippedFailed)
        text +=
            QCoreApplication::translate("History", "，未探测 %1").arg(b.skipped - b.skippedFailed);
    return text;
}

QRectF HistoryChart::boxFor(const QString &text, const QPoint &at) const
{
    constexpr int Offset = 14, Padding = 5;
    const QSize size = fontMetrics().size(0, text) + QSize(2 * Padding, 2 * Padding);
    // Beside the pointer, on the side with room, and never past the widget's edges.
    int x = at.x() + Offset;
    if (x + size.width() > width() - 1)
        x = at.x() - Offset - size.width();
    int y = at.y() + Offset;
    if (y + size.height() > height() - 1)
        y = at.y() - Offset - size.height();
    x = std::clamp(x, 0, std::max(0, width() - 1 - size.width()));
    y = std::clamp(y, 0, std::max(0, height() - 1 - size.height()));
    return QRectF(QPointF(x, y), size);
}

QRect HistoryChart::hoverBox() const
{
    if (m_hover < 0)
        return {};
    return boxFor(textAt(m_pointer), m_pointer).toAlignedRect();
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_hover = textAt(m_pointer).isEmpty() ? -1 : nearestColumn(m_pointer.x());
    update();
}

void HistoryChart::leaveEvent(QEvent *event)
{
    m_hover = -1;
    update();
    QWidget::leaveEvent(event);
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintFrame(painter);
    paintOutages(painter);
    paintGaps(painter);
    for (size_t k = 0; k < 2; ++k)
        paintLine(painter, lineTable()[k]);
    paintStrip(painter);
    paintLegend(painter);
    paintHover(painter);
}

// The tinted plot and strip, the scale lines and the captions of both axes.
void HistoryChart::paintFrame(QPainter &painter) const
{
    const QRect plot = plotArea();
    const QColor text = palette().color(QPalette::WindowText);
    QColor grid = text;
    grid.setAlpha(50);
    // The widget's own background is the skin's; the plot only tints it.
    QColor tint = text;
    tint.setAlpha(12);
    painter.fillRect(plot, tint);
    painter.fillRect(stripArea(), tint);
    for (int k = 0; k <= 4; ++k) {
        const double y = plot.bottom() - k * plot.height() / 4.0;
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - 8, LeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1 ms").arg(double(m_top) * k / 4, 0, 'g', 4));
    }
    const qint64 range = m_to - m_from;
    const double captionTop = stripArea().bottom() + 4;
    for (int k = 0; k <= 4; ++k) {
        const qint64 t = m_from + range * k / 4;
        // The captions at both ends stay inside the widget.
        const double left = std::clamp(xOf(t) - 50, 0.0, double(width() - 100));
        painter.drawText(QRectF(left, captionTop, 100, 16), Qt::AlignCenter, timeText(t, range));
    }
    painter.drawRect(plot);
}

// Outages: from a change to failing until the next change to healthy, at least a column
// wide, those sharing a column drawn as one.
void HistoryChart::paintOutages(QPainter &painter) const
{
    const QRect plot = plotArea();
    std::vector<std::pair<int, int>> spans; // columns [first, last) of pixels
    for (size_t k = 0; k < m_changes.size(); ++k) {
        if (!m_changes[k].failing)
            continue;
        const qint64 end = k + 1 < m_changes.size() ? m_changes[k + 1].t : m_to;
        const int left = std::max(plot.left(), int(std::floor(xOf(m_changes[k].t))));
        const int right = std::min(plot.right() + 1, std::max(left + 1, int(std::ceil(xOf(end)))));
        if (right <= left)
            continue;
        if (!spans.empty() && left <= spans.back().second)
            spans.back().second = std::max(spans.back().second, right);
        else
            spans.emplace_back(left, right);
    }
    // One row of pixels stretched over the plot: a thin area per outage, blended row by
    // row, took 30 ms over a month of outages.
    if (spans.empty())
        return;
    QImage row(plot.width(), 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    for (const auto &[left, right] : spans)
        for (int x = left; x < right; ++x)
            row.setPixelColor(x - plot.left(), 0, outageColor());
    painter.drawImage(plot, row);
}

// Time without results, hatched over the plot and the strip, named where there is room.
void HistoryChart::paintGaps(QPainter &painter) const
{
    const QRect plot = plotArea();
    const QString caption = QCoreApplication::translate("History", "暂无数据");
    const int captionWidth = fontMetrics().horizontalAdvance(caption) + 8;
    QColor text = palette().color(QPalette::WindowText);
    text.setAlpha(170);
    painter.setPen(text);
    for (const HistoryPeriod &gap : m_gaps) {
        const double left = std::max<double>(plot.left(), xOf(gap.from));
        const double right = std::min<double>(plot.right() + 1, xOf(gap.to));
        if (right <= left)
            continue;
        const QRectF area(left, plot.top(), right - left, stripArea().bottom() + 1 - plot.top());
        painter.fillRect(area, gapBrush(palette()));
        if (right - left >= captionWidth)
            painter.drawText(QRectF(left, plot.top(), right - left, plot.height()), Qt::AlignCenter,
                             caption);
    }
}

void HistoryChart::paintLine(QPainter &painter, const Line &line) const
{
    std::vector<size_t> part;
    const Column *previous = nullptr;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const std::optional<Column> &column = m_columns[c];
        const bool spread = line.index == 1 && column && column->sum.echoes;
        if (!column || (!(column->sum.*line.med) && !spread))
            continue;
        // Runs of one echo and of several are drawn each their own way: apart.
        if (previous
            && (!joined(*previous, *column, line.index)
                || spread != (line.index == 1 && previous->sum.echoes.has_value()))) {
            paintSegment(painter, line, part);
            part.clear();
        }
        part.push_back(c);
        previous = &*column;
    }
    paintSegment(painter, line, part);
}

// Neighbouring columns of one line: the band from min to max, the median over it; a
// result without neighbours as a dot.
void HistoryChart::paintSegment(QPainter &painter, const Line &line,
                                const std::vector<size_t> &part) const
{
    if (part.empty())
        return;
    if (line.index == 1 && m_columns[part.front()]->sum.echoes) {
        paintSpread(painter, part);
        paintSpreadMedian(painter, part);
        return;
    }
    const double left = plotArea().left();
    QColor fill = line.color;
    fill.setAlpha(60);
    const auto yAt = [&](size_t c, std::optional<qint64> HistoryBucket::*value) {
        return yOf((m_columns[c]->sum.*value).value_or(0));
    };
    // Straight from one result to the next, above and below; filled without antialiasing
    // (the band's edges need no smoothing under the line), in pieces of a few dozen columns,
    // as one polygon of a jittery hour crosses each row of pixels hundreds of times.
    constexpr size_t Piece = 32;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (size_t first = 0; first < part.size(); first += Piece) {
        const size_t last = std::min(first + Piece, part.size() - 1);
        QPolygonF top, bottom;
        for (size_t k = first; k <= last; ++k) {
            top << QPointF(left + double(part[k]), yAt(part[k], line.max));
            bottom.prepend(QPointF(left + double(part[k]), yAt(part[k], line.min) + 1));
        }
        if (last + 1 == part.size()) { // the last piece reaches over its last column
            top << QPointF(top.back().x() + 1, top.back().y());
            bottom.prepend(QPointF(bottom.front().x() + 1, bottom.front().y()));
        }
        painter.drawPolygon(top + bottom);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (part.size() == 1) {
        painter.setPen(QPen(line.color, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(left + double(part.front()) + 0.5, yAt(part.front(), line.med)));
        return;
    }
    // Segment by segment: the antialiased stroke of one polyline of a jittery series, with
    // its sharp joins, costs many times more (10 ms an hour at a 10 s interval).
    std::vector<QLineF> median;
    for (size_t k = 0; k + 1 < part.size(); ++k)
        median.emplace_back(left + double(part[k]) + 0.5, yAt(part[k], line.med),
                            left + double(part[k + 1]) + 0.5, yAt(part[k + 1], line.med));
    painter.setPen(QPen(line.color, 1.5, Qt::SolidLine, Qt::SquareCap));
    painter.drawLines(median.data(), int(median.size()));
}

// The spread of neighbouring columns of several echoes a run: the band from the fastest to the
// slowest echo, the band between the quartiles over it; broken where no echo came back.
void HistoryChart::paintSpread(QPainter &painter, const std::vector<size_t> &part) const
{
    const double left = plotArea().left();
    const auto band = [&](qint64 EchoSpread::*low, qint64 EchoSpread::*high, int alpha) {
        painter.setBrush(withAlpha(Colors::Echo, alpha));
        QPolygonF top, bottom;
        const auto flush = [&] {
            if (!top.isEmpty()) {
                // The last column's band reaches over its own column of pixels.
                top << QPointF(top.back().x() + 1, top.back().y());
                bottom.prepend(QPointF(bottom.front().x() + 1, bottom.front().y()));
                painter.drawPolygon(top + bottom);
            }
            top.clear();
            bottom.clear();
        };
        for (const size_t c : part) {
            const EchoSpread &e = *m_columns[c]->sum.echoes;
            if (e.received == 0) {
                flush();
                continue;
            }
            top << QPointF(left + double(c), yOfUs(e.*high));
            bottom.prepend(QPointF(left + double(c), yOfUs(e.*low) + 1));
        }
        flush();
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    band(&EchoSpread::min, &EchoSpread::max, OuterSpreadAlpha);
    band(&EchoSpread::q1, &EchoSpread::q3, InnerSpreadAlpha);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

// The median of the spread, each column's run (or runs) in the colour of its own loss: the
// line from halfway to the column before to halfway to the one after. Where no echo came
// back it goes on at the last median (the first, before any), in red.
void HistoryChart::paintSpreadMedian(QPainter &painter, const std::vector<size_t> &part) const
{
    const double left = plotArea().left();
    std::vector<QPointF> at(part.size());
    std::optional<double> held;
    for (size_t k = 0; k < part.size(); ++k) {
        const EchoSpread &e = *m_columns[part[k]]->sum.echoes;
        if (e.received > 0)
            held = yOfUs(e.med);
        at[k] = QPointF(left + double(part[k]) + 0.5, held.value_or(-1));
    }
    const auto answered =
        std::find_if(at.begin(), at.end(), [](const QPointF &p) { return p.y() >= 0; });
    const double fallback = answered != at.end() ? answered->y() : plotArea().top() + 1.0;
    for (QPointF &p : at)
        if (p.y() < 0)
            p.setY(fallback);
    if (part.size() == 1) {
        painter.setPen(QPen(lossColor(m_columns[part[0]]->sum), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(at[0]);
        return;
    }
    for (size_t k = 0; k < part.size(); ++k) {
        painter.setPen(QPen(lossColor(m_columns[part[k]]->sum), 2, Qt::SolidLine, Qt::SquareCap));
        const QPointF before = k > 0 ? (at[k - 1] + at[k]) / 2 : at[k];
        const QPointF after = k + 1 < part.size() ? (at[k] + at[k + 1]) / 2 : at[k];
        const QPointF line[] = {before, at[k], after};
        painter.drawPolyline(line, 3);
    }
}

// How a record is marked, as the availability counts it: failed when a probe counted
// failed, lost when an echo went unanswered, answered, or grey when the run left the
// server out and availability does not count it.
HistoryChart::Beat HistoryChart::beatOf(const HistoryBucket &b)
{
    if (b.failed() > 0 || b.skippedFailed > 0)
        return Beat::Failed;
    if (b.lost > 0)
        return Beat::Lost;
    if (b.ok > 0)
        return Beat::Ok;
    return b.skipped > 0 ? Beat::NotProbed : Beat::None;
}

// The worst mark of the records too narrow for a mark of their own, per column.
std::vector<HistoryChart::Beat> HistoryChart::beatsPerColumn() const
{
    const int left = plotArea().left();
    std::vector<Beat> beats(m_columns.size(), Beat::None);
    for (const HistoryBucket &b : m_series) {
        const HistoryPeriod results = ResultsPeriod(b, m_interval);
        const double x0 = xOf(results.from) - left, x1 = xOf(results.to) - left;
        if (x1 - x0 >= OwnMarkWidth)
            continue;
        const int first = std::max(0, int(std::floor(x0)));
        const int last = std::min(int(beats.size()), std::max(first + 1, int(std::ceil(x1))));
        for (int c = first; c < last; ++c)
            beats[size_t(c)] = std::max(beats[size_t(c)], beatOf(b));
    }
    return beats;
}

// The heartbeat strip: a mark per run where runs are wide enough, else per column, each
// in the colour of its worst run; failures widened so that a short one still shows.
void HistoryChart::paintStrip(QPainter &painter) const
{
    const QRect strip = stripArea();
    const QColor colors[] = {Qt::transparent, Colors::NotProbed, Colors::Answered, Colors::Lost,
                             Colors::Failed};
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const HistoryBucket &b : m_series) {
        const HistoryPeriod results = ResultsPeriod(b, m_interval);
        const double x0 = xOf(results.from), x1 = xOf(results.to);
        const double left = std::max(x0, double(strip.left())),
                     right = std::min(x1, strip.right() + 1.0);
        if (x1 - x0 >= OwnMarkWidth && right > left)
            painter.fillRect(QRect(int(std::lround(left)), strip.top(),
                                   std::max(1, int(std::lround(right - left)) - 1), strip.height()),
                             colors[int(beatOf(b))]);
    }
    const std::vector<Beat> beats = beatsPerColumn();
    for (const Beat level : {Beat::NotProbed, Beat::Ok, Beat::Lost, Beat::Failed}) {
        const int wide = level == Beat::Failed ? FailedMarkWidth : 1;
        for (size_t c = 0; c < beats.size(); ++c) {
            if (beats[c] != level)
                continue;
            const int x = std::clamp(strip.left() + int(c) - wide / 2, strip.left(),
                                     strip.right() + 1 - wide);
            painter.fillRect(QRect(x, strip.top(), wide, strip.height()), colors[int(level)]);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void HistoryChart::paintHover(QPainter &painter) const
{
    if (m_hover < 0)
        return;
    const QRect plot = plotArea();
    const QPalette &colors = palette();
    painter.setPen(QPen(colors.color(QPalette::WindowText), 1, Qt::DashLine));
    const double x = plot.left() + m_hover + 0.5;
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, stripArea().bottom()));
    const QString text = textAt(m_pointer);
    const QRectF box = boxFor(text, m_pointer);
    painter.setPen(colors.color(QPalette::ToolTipText));
    painter.setBrush(colors.color(QPalette::ToolTipBase));
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.drawText(box.adjusted(5, 5, -5, -5), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setBrush(Qt::NoBrush);
}

// The legend above the plot, on two rows where one is too narrow.
void HistoryChart::paintLegend(QPainter &painter) const
{
    const QColor text = palette().color(QPalette::WindowText);
    int x = LeftMargin, y = 2;
    for (const LegendEntry &entry : legendEntries(palette(), m_spread)) {
        const int advance = legendWidth(fontMetrics(), entry);
        if (x > LeftMargin && x + advance > width() - RightMargin) {
            x = LeftMargin;
            y += LegendRowHeight;
        }
        painter.fillRect(QRect(x, y + 4, 12, 10), entry.brush);
        painter.setPen(text);
        painter.drawText(QRect(x + 16, y, advance, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.caption);
        x += advance;
    }
}
