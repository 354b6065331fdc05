#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The availability report "可用率报表": every server of the history file with its
// availability, echo loss and median times over the chosen range, worst first, sortable
// by any column, and a button that writes the table as CSV.
class FormAvailability final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormAvailability)

public:
    explicit FormAvailability(const QString &historyPath, QWidget *parent = nullptr);

    // Fills the table for the range at this index of HistoryRanges.
    void ShowRange(int index);
    QTableWidget *Table() const { return m_table; }
    // The period the table counts, as shown above it.
    QString CoveredText() const;
    bool SaveCsv(const QString &path) const;

private:
    void CmdCsv_Click();

    QString m_path;
    QComboBox *m_range = nullptr;
    QLabel *m_period = nullptr;
    QLabel *m_problem = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *CmdCsv = nullptr;
};
