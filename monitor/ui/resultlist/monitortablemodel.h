#pragma once

#include "engine/colorbands.h"

#include <QAbstractTableModel>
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

    // Replaces the colour snapshot; rows beyond it have no colour. A reload of the
    // table clears it, since new rows carry no colour.
    void SetBands(std::vector<RowBand> bands);
    const std::vector<RowBand> &Bands() const { return m_bands; }

private:
    MonitorTable &m_table;
    std::vector<RowBand> m_bands;
};
