#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct AvailabilityReport;

// The availability report "可用率报表": every server of the history file with its
// availability and the runs behind it, echo loss and the echoes behind it, median times
// and the period its data covers, over the chosen range, worst first, sortable by any
// column, and a button that writes the table as CSV. The file is read on a worker thread
// and the table filled a slice at a time, so the GUI thread (and the task runs on it)
// never waits for a large file.
class FormAvailability final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormAvailability)

public:
    explicit FormAvailability(const QString &historyPath, QWidget *parent = nullptr);

    // Starts reading the range at this index of HistoryRanges; RangeShown() follows.
    void ShowRange(int index);
    // A range is being read or its table filled.
    bool Loading() const { return m_loading; }
    QTableWidget *Table() const { return m_table; }
    // The period the table counts, as shown above it.
    QString CoveredText() const;
    bool SaveCsv(const QString &path) const;

signals:
    // The table holds the range asked for last (or says why it cannot).
    void RangeShown();

private:
    void CmdCsv_Click();
    void showReport(int generation, std::shared_ptr<const AvailabilityReport> report);
    void fillFrom(int generation, std::shared_ptr<const AvailabilityReport> report, size_t first);
    void finish(const AvailabilityReport &report);

    QString m_path;
    QComboBox *m_range = nullptr;
    QLabel *m_period = nullptr;
    QLabel *m_data = nullptr;
    QLabel *m_problem = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *CmdCsv = nullptr;
    int m_generation = 0; // of the range read last: older reads are dropped
    bool m_loading = false;
};
