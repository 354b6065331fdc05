#pragma once

#include "engine/colorbands.h"

#include <QAbstractTableModel>
#include <unordered_map>
#include <vector>

class MonitorTable;

// Presents the monitor table to the result list: texts, per-cell tooltips, the check
// box of the first column and the row colours of the last colour snapshot.
class MonitorTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonitorTableModel)

public:
    explicit MonitorTableModel(MonitorTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A check box the user ticked or cleared: the table takes the state, then
    // tickedByUser reports it. Loading the table sets check states without it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Replaces the colour snapshot, given in table order; rows beyond it have no colour.
    // Each colour stays with its row when the rows are sorted. A reload of the table
    // clears it, since new rows carry no colour.
    void setBands(const std::vector<RowBand> &bands);
    // The snapshot in the current table order, up to the first row without a colour.
    std::vector<RowBand> bands() const;

    // A cell shows at most this many characters of its text (more than any column is
    // wide); laying out a longer text at every repaint would hold up the program.
    static constexpr qsizetype MaxDisplayedChars = 1000;

signals:
    void tickedByUser(int position, bool ticked);

private:
    void beginReorder();
    void endReorder();

    MonitorTable &m_table;
    std::unordered_map<int, RowBand> m_bands; // by row serial
    QModelIndexList m_movingIndexes;
    std::vector<int> m_movingSerials;
};
