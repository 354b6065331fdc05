#pragma once

#include "store/history/historybucket.h"
#include "store/history/historyreader.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <vector>

class QPainter;

// The colours of the chart's series and marks.
namespace HistoryChartColors {
inline const QColor Echo{0x1f, 0x77, 0xd4};
inline const QColor Socket{0x2c, 0xa0, 0x2c};
inline const QColor Answered{0x7c, 0xc8, 0x6e};
inline const QColor Failed{0xd6, 0x27, 0x28};
inline const QColor Lost{0xff, 0x8c, 0x00};
inline const QColor NotProbed{0x9e, 0x9e, 0x9e};
// The echo median of runs that sent several echoes, by their loss: none, some, all.
inline const QColor NoLoss{0x00, 0x70, 0x30};
inline const QColor SomeLoss{0xff, 0xc4, 0x00};
inline const QColor AllLost{0x90, 0x00, 0x50};
} // namespace HistoryChartColors

// The chart of the history window: echo round trip and socket time over a range, each as
// a median line inside its min–max band, and under the time axis a strip with a mark per
// run (or bucket): green when answered, orange when echoes were lost, red when the probe
// failed, grey when the run left the server out. Outages (alarm raised until cleared) are shaded;
// time without results is hatched and says "暂无数据", so it is never taken for a healthy stretch.
// Where runs sent several echoes, the echo line is their spread instead: graded bands from the
// fastest to the slowest echo and between the quartiles, and the median coloured by the
// share of echoes lost (none, some, all).
// Hovering shows the run nearest to the pointer in a box kept inside the widget. Painted by hand in
// the window's palette, so it follows the skin.
class HistoryChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryChart)

public:
    explicit HistoryChart(QWidget *parent = nullptr);

    // Records in time order.
    void setData(qint64 from, qint64 to, const std::vector<HistoryBucket> &series,
                 const std::vector<HistoryChange> &changes);
    // Columns of pixels that hold results.
    int columnCount() const;
    // The hover text at a point of the widget (the run nearest to it); empty outside the
    // plot or without results.
    QString textAt(const QPoint &point) const;
    // Where the lines are drawn, and the strip of marks under them.
    QRect plotArea() const;
    QRect stripArea() const;
    // The x of a time: the left edge of its column of pixels.
    double xOf(qint64 t) const;
    // The y of a time in ms, or in µs.
    double yOf(qint64 ms) const;
    double yOfUs(qint64 us) const;
    // Where the hover box is drawn now; empty when none is shown.
    QRect hoverBox() const;
    // The periods without results, drawn as such.
    const std::vector<HistoryPeriod> &gaps() const { return m_gaps; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The records whose middle falls in one column of pixels, summed.
    struct Column
    {
        HistoryBucket sum;
        qint64 first = 0, last = 0; // times of the first and last result
        qint64 length = 0;          // the longest time a record of it stands for
        // Per line (socket, echo): the first and last time with a value.
        std::array<qint64, 2> valueFirst{}, valueLast{};
    };
    // How a stretch of the strip is marked, mildest first.
    enum class Beat { None, NotProbed, Ok, Lost, Failed };
    static Beat beatOf(const HistoryBucket &b);
    struct Line;
    static const Line *lineTable();

    void rebin();
    void findGaps();
    void roundTop();
    int nearestColumn(int x) const;
    QRectF boxFor(const QString &text, const QPoint &at) const;
    void placeLegend();
    bool hasSpread() const;
    bool joined(const Column &a, const Column &b, size_t line) const;
    std::vector<Beat> beatsPerColumn() const;

    void paintFrame(QPainter &painter) const;
    void paintGaps(QPainter &painter) const;
    void paintOutages(QPainter &painter) const;
    void paintLine(QPainter &painter, const Line &line) const;
    void paintSegment(QPainter &painter, const Line &line, const std::vector<size_t> &part) const;
    void paintSpread(QPainter &painter, const std::vector<size_t> &part) const;
    void paintSpreadMedian(QPainter &painter, const std::vector<size_t> &part) const;
    void paintStrip(QPainter &painter) const;
    void paintHover(QPainter &painter) const;
    void paintLegend(QPainter &painter) const;

    qint64 m_from = 0, m_to = 1;
    qint64 m_interval = 30; // the usual time between the server's runs
    std::vector<HistoryBucket> m_series;
    std::vector<HistoryChange> m_changes;
    std::vector<std::optional<Column>> m_columns;
    std::vector<HistoryPeriod> m_gaps;
    qint64 m_top = 1;      // ms at the top of the plot
    int m_legendRows = 1;  // rows of the legend above the plot
    bool m_spread = false; // some record sent several echoes a run
    int m_hover = -1;      // the column hovered, -1 for none
    QPoint m_pointer;      // where the pointer is while hovering
};
