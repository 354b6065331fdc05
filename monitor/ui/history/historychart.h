#pragma once

#include "store/history/historybucket.h"
#include "store/history/historyreader.h"

#include <QWidget>
#include <vector>

// The chart of the history window: echo round trip and socket time over a range, each as
// a median line inside its min–max band, failed probes and lost echoes marked along the
// time axis, outages (alarm raised until cleared) shaded. Hovering shows the values at
// that time. Painted by hand in the window's palette, so it follows the skin.
class HistoryChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryChart)

public:
    explicit HistoryChart(QWidget *parent = nullptr);

    void setData(qint64 from, qint64 to, const std::vector<HistoryBucket> &series,
                 const std::vector<HistoryChange> &changes);
    // Columns drawn: the series summed per column of pixels.
    int columnCount() const { return int(m_columns.size()); }
    // The hover text at a point of the widget; empty outside the plot.
    QString textAt(const QPoint &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect plotRect() const;
    void rebin();
    int columnAt(int x) const;

    qint64 m_from = 0, m_to = 1;
    std::vector<HistoryBucket> m_series;
    std::vector<HistoryChange> m_changes;
    std::vector<std::optional<HistoryBucket>> m_columns;
    qint64 m_top = 1; // ms at the top of the plot
    int m_hover = -1;
};
