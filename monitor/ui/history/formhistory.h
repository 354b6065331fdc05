#pragma once

#include "store/history/historyreader.h"
#include "ui/history/historyranges.h"

#include <QDialog>

class HistoryChart;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The history window "历史记录" of one server: the chart over the chosen range, the
// availability and echo loss of that range and of the last 24 h, 7 d and 30 d, and a
// button that writes the range as CSV.
class FormHistory final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormHistory)

public:
    // `problem` is the history file's last write problem, shown above the chart.
    FormHistory(const QString &historyPath, int serverId, const QString &problem,
                QWidget *parent = nullptr);

    // Shows the range at this index of HistoryRanges.
    void ShowRange(int index);
    HistoryChart *Chart() const { return m_chart; }
    QString SummaryText() const;
    QString ProblemText() const;
    // Writes the range shown as CSV to a file; false when it cannot be written.
    bool SaveCsv(const QString &path);

private:
    void CmdCsv_Click();
    QHBoxLayout *rangeButtons();
    void openHistory(const QString &problem);
    QString summaryLine(const QString &caption, qint64 from) const;

    QString m_path;
    int m_serverId = 0;
    HistoryReader m_reader;
    bool m_readable = false;
    qint64 m_from = 0, m_to = 0;
    HistoryChart *m_chart = nullptr;
    QButtonGroup *m_ranges = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *CmdCsv = nullptr;
};
