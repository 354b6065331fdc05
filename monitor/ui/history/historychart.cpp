/*
 * Draws echo and socket times as one column per pixel of plot width. setData stores the records
 * and changes, and rebin sums the records into m_columns and picks the scale m_top; a resize runs
 * rebin again because the number of columns follows the width. paintEvent and the hover code then
 * work from m_columns, while the outages are drawn straight from m_changes. The mouse handlers
 * keep the column under the pointer in m_hover, where -1 stands for none.
 */
#include "ui/history/historychart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace {

// The left margin holds the ms captions, the top one the legend, and the bottom one the failure
// marks with the time captions under them.
constexpr int LeftMargin = 56;
constexpr int RightMargin = 12;
constexpr int TopMargin = 22;
constexpr int BottomMargin = 40;
constexpr int MarkHeight = 6;

const QColor EchoColor(0x1f, 0x77, 0xd4);
const QColor SocketColor(0x2c, 0xa0, 0x2c);
const QColor FailColor(0xd6, 0x27, 0x28);
const QColor LostColor(0xff, 0x8c, 0x00);

QString msText(const std::optional<qint64> &value)
{
    return value ? QStringLiteral("%1 ms").arg(*value) : QStringLiteral("-");
}

QString timeText(qint64 t, qint64 range)
{
    // The length of the whole range decides the format, not the time itself: up to and including
    // one day the hour is enough, beyond that the date is needed to tell the days apart.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(t);
    return time.toString(range <= 86400 ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm"));
}

} // namespace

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
    // A span of at least one second keeps the seconds per column above zero, which rebin and
    // paintEvent divide by.
    m_to = std::max(to, from + 1);
    m_series = series;
    m_changes = changes;
    rebin();
    update();
}

QRect HistoryChart::plotRect() const
{
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

void HistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebin();
}

// Sums the series per column of pixels, so a year of results draws as fast as an hour.
void HistoryChart::rebin()
{
    const int width = std::max(1, plotRect().width());
    std::vector<BucketBuilder> builders(static_cast<size_t>(width));
    // With a plot 800 pixels wide, an hour gives 4.5 seconds per column, and a record 100 seconds
    // after m_from falls into column 22.
    const double perColumn = double(m_to - m_from) / width;
    for (const HistoryBucket &b : m_series) {
        const int column = int((b.t - m_from) / perColumn);
        // A record exactly at m_to would give column 800 of 800, one past the end, and is left
        // out.
        if (column >= 0 && column < width)
            builders[size_t(column)].add(b);
    }
    m_columns.assign(size_t(width), std::nullopt);
    // Starting at 1 keeps the scale above zero when there are no times at all; paintEvent divides
    // by it.
    m_top = 1;
    for (int c = 0; c < width; ++c) {
        if (builders[size_t(c)].empty())
            continue;
        HistoryBucket b = builders[size_t(c)].finish();
        // The column takes its own start as its time, which the hover text shows: column 22 at 4.5
        // seconds each is 99 seconds after m_from.
        b.t = m_from + qint64(c * perColumn);
        // The scale follows the maxima of both series, not the medians, so the bands fit into the
        // plot.
        m_top = std::max({m_top, b.sMax.value_or(0), b.pMax.value_or(0)});
        m_columns[size_t(c)] = b;
    }
    // A round top of the scale: 1, 2 or 5 times a power of ten.
    qint64 step = 1;
    while (step * 10 < m_top)
        step *= 10;
    // The factor 4 is tried as well: a maximum of 37 gives step 10 and top 40. The factor 10
    // catches what lies above 5 steps, so 60 gives 100.
    for (const qint64 factor : {1, 2, 4, 5, 10})
        if (step * factor >= m_top) {
            m_top = step * factor;
            break;
        }
}

int HistoryChart::columnAt(int x) const
{
    const QRect plot = plotRect();
    // Only x is compared, so a pointer above or below the plot still picks the column in line with
    // it.
    const int column = x - plot.left();
    return column >= 0 && column < int(m_columns.size()) ? column : -1;
}

QString HistoryChart::textAt(const QPoint &point) const
{
    const int column = columnAt(point.x());
    if (column < 0 || !m_columns[size_t(column)])
        return {};
    const HistoryBucket &b = *m_columns[size_t(column)];
    QString text =
        QDateTime::fromSecsSinceEpoch(b.t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    text +=
        QStringLiteral("\nPing: %1 (%2 – %3)").arg(msText(b.pMed), msText(b.pMin), msText(b.pMax));
    text += QStringLiteral("\nSocket: %1 (%2 – %3)")
                .arg(msText(b.sMed), msText(b.sMin), msText(b.sMax));
    text += QStringLiteral("\n正确回应 %1/%2，Ping丢失 %3/%4")
                .arg(b.ok)
                .arg(b.probed())
                .arg(b.lost)
                .arg(b.pinged);
    return text;
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    const int column = columnAt(event->position().toPoint().x());
    // A repaint is needed only when the dashed line moves to another column; the tooltip is
    // refreshed on each move.
    if (column != m_hover) {
        m_hover = column;
        update();
    }
    const QString text = textAt(event->position().toPoint());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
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
    const QRect plot = plotRect();
    const QColor text = palette().color(QPalette::WindowText);
    QColor grid = text;
    grid.setAlpha(50);
    // The widget's own background is the skin's; the plot only tints it.
    QColor tint = text;
    tint.setAlpha(12);
    painter.fillRect(plot, tint);

    const double perColumn = double(m_to - m_from) / std::max(1, plot.width());
    const auto xOf = [&](qint64 t) { return plot.left() + (t - m_from) / perColumn; };
    // Zero lies on the bottom edge and m_top at the top: with a top of 200 ms and a height of 400
    // pixels, 50 ms is drawn 100 pixels up.
    const auto yOf = [&](qint64 ms) { return plot.bottom() - double(ms) / m_top * plot.height(); };

    // Outages: from a change to failing until the next change to healthy.
    QColor outage = FailColor;
    outage.setAlpha(55);
    for (size_t k = 0; k < m_changes.size(); ++k) {
        if (!m_changes[k].failing)
            continue;
        // An outage with no later change is still going on and is shaded up to the end of the
        // range.
        const qint64 end = k + 1 < m_changes.size() ? m_changes[k + 1].t : m_to;
        // An outage that began before the range is cut at the left edge of the plot.
        const double left = std::max<double>(plot.left(), xOf(m_changes[k].t));
        const double right = std::min<double>(plot.right(), xOf(end));
        if (right > left)
            painter.fillRect(QRectF(left, plot.top(), right - left, plot.height()), outage);
    }

    // Scale lines and captions.
    painter.setPen(grid);
    for (int k = 0; k <= 4; ++k) {
        const double y = plot.bottom() - k * plot.height() / 4.0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(text);
    for (int k = 0; k <= 4; ++k) {
        const double y = plot.bottom() - k * plot.height() / 4.0;
        // Quarters of a small scale need decimals: a top of 10 ms gives 0, 2.5, 5, 7.5 and 10.
        painter.drawText(QRectF(0, y - 8, LeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1 ms").arg(double(m_top) * k / 4, 0, 'g', 4));
    }
    const qint64 range = m_to - m_from;
    for (int k = 0; k <= 4; ++k) {
        const qint64 t = m_from + range * k / 4;
        // The captions at both ends stay inside the widget.
        const double left = std::clamp(xOf(t) - 50, 0.0, double(width() - 100));
        painter.drawText(QRectF(left, plot.bottom() + MarkHeight + 4, 100, 16), Qt::AlignCenter,
                         timeText(t, range));
    }
    painter.drawRect(plot);

    // Bands, then median lines, of each series.
    struct Line
    {
        QColor color;
        std::optional<qint64> HistoryBucket::*min;
        std::optional<qint64> HistoryBucket::*med;
        std::optional<qint64> HistoryBucket::*max;
    };
    // The echo series comes last, so it is painted over the socket series where they overlap.
    const Line lines[] = {
        {SocketColor, &HistoryBucket::sMin, &HistoryBucket::sMed, &HistoryBucket::sMax},
        {EchoColor, &HistoryBucket::pMin, &HistoryBucket::pMed, &HistoryBucket::pMax},
    };
    for (const Line &line : lines) {
        QColor band = line.color;
        band.setAlpha(60);
        QPainterPath median;
        bool drawing = false;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const auto &b = m_columns[c];
            // A column without a median breaks the line, and the next one starts with moveTo, so a
            // gap in the records is not bridged by a stroke.
            if (!b || !((*b).*line.med)) {
                drawing = false;
                continue;
            }
            const double x = plot.left() + double(c);
            const double top = yOf(((*b).*line.max).value_or(0));
            const double bottom = yOf(((*b).*line.min).value_or(0));
            // The band is at least one pixel high, so a column whose minimum equals its maximum
            // stays visible.
            painter.fillRect(QRectF(x, top, 1.0, std::max(1.0, bottom - top)), band);
            const QPointF point(x, yOf(*((*b).*line.med)));
            if (drawing)
                median.lineTo(point);
            else
                median.moveTo(point);
            drawing = true;
        }
        // Drawn after the loop, so the line lies on top of its own bands.
        painter.setPen(QPen(line.color, 1.5));
        painter.drawPath(median);
    }

    // Failed probes below the axis, lost echoes beneath them.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const auto &b = m_columns[c];
        if (!b)
            continue;
        const double x = plot.left() + double(c);
        // Each mark takes half of MarkHeight, so a column with both failures and lost echoes shows
        // both colours.
        if (b->failed() > 0)
            painter.fillRect(QRectF(x, plot.bottom() + 1, 1.0, MarkHeight / 2.0), FailColor);
        if (b->lost > 0)
            painter.fillRect(QRectF(x, plot.bottom() + 1 + MarkHeight / 2.0, 1.0, MarkHeight / 2.0),
                             LostColor);
    }

    if (m_hover >= 0) {
        painter.setPen(QPen(text, 1, Qt::DashLine));
        const double x = plot.left() + m_hover;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }

    // Legend.
    int x = plot.left();
    // Each call moves x past its entry for the next one: a caption 60 pixels wide advances it by
    // 92.
    const auto legend = [&](const QColor &color, const QString &caption) {
        painter.fillRect(QRect(x, 6, 12, 10), color);
        painter.setPen(text);
        painter.drawText(QRect(x + 16, 2, 150, 18), Qt::AlignLeft | Qt::AlignVCenter, caption);
        x += 20 + painter.fontMetrics().horizontalAdvance(caption) + 12;
    };
    legend(EchoColor, QStringLiteral("Ping往返时间"));
    legend(SocketColor, QStringLiteral("Socket时间"));
    legend(FailColor, QStringLiteral("Socket失败"));
    legend(LostColor, QStringLiteral("Ping丢失"));
    legend(outage, QStringLiteral("故障期间"));
}
