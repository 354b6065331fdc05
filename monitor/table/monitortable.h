#pragma once

#include "table/columns.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

struct MonitorCell
{
    QString text;
    QString toolTip;
    QString tag;
};

// One server's live state: thirteen cells and the check state.
struct MonitorRow
{
    std::array<MonitorCell, MonitorColumnCount> cells;
    bool ticked = false;
};

// The live data model of the monitor: rows addressed by 1-based position, cells by
// column key, plus the per-position statistics and the table-wide counters. Every
// operation on a position outside 1..RowCount fails without effect,
// so a late event for a row that has gone changes nothing.
//
// Views follow the table through the signals; LoadBatch suppresses the per-row signals
// of a bulk load and announces one reset instead.
class MonitorTable final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonitorTable)

public:
    explicit MonitorTable(QObject *parent = nullptr);

    void ClearRows();
    int AppendRow(const QString &id, bool ticked);
    bool RemoveRow(int position);
    int RowCount() const { return int(m_rows.size()); }

    std::optional<QString> CellText(int position, Column column) const;
    bool SetCellText(int position, Column column, const QString &text);
    std::optional<QString> CellToolTip(int position, Column column) const;
    bool SetCellToolTip(int position, Column column, const QString &text);
    std::optional<QString> CellTag(int position, Column column) const;
    bool SetCellTag(int position, Column column, const QString &text);

    std::optional<bool> IsTicked(int position) const;
    bool SetTicked(int position, bool value);

    // Stable reorder by the display text of one column (1-based), letter case ignored;
    // announced as a reorder, not a reset.
    bool SortBy(int columnPosition, bool descending);

    // Cell text := shortest decimal form of its numeric value + 1.
    bool CountFailure(int position, Column column);

    // Read access for views: row by 1-based position, nullptr when out of range.
    const MonitorRow *Row(int position) const;

    // Groups a bulk change into one reset notification.
    class LoadBatch
    {
    public:
        explicit LoadBatch(MonitorTable &table);
        ~LoadBatch();
        LoadBatch(const LoadBatch &) = delete;
        LoadBatch &operator=(const LoadBatch &) = delete;

    private:
        MonitorTable &m_table;
    };

    // Per-position statistics; index 0 belongs to no row.
    std::vector<qint16> iPingFail{0};
    std::vector<qint16> iPingAvg{0};

    // Table-wide counters.
    int iRound = 1;
    qint16 iReplyCount = 0;
    qint16 iSockErrCount = 0;
    qint16 iPingErrCount = 0;

signals:
    void aboutToReset();
    void resetDone();
    void aboutToReorder();
    void reordered();
    void aboutToAppendRow(int position);
    void rowAppended(int position);
    void aboutToRemoveRow(int position);
    void rowRemoved(int position);
    void cellChanged(int position, int columnPosition);
    void tickChanged(int position);

private:
    MonitorCell *cell(int position, Column column);
    const MonitorCell *cell(int position, Column column) const;
    bool inRange(int position) const { return position >= 1 && position <= RowCount(); }
    bool notifying() const { return m_batchDepth == 0; }
    void notifyCell(int position, Column column);

    std::vector<MonitorRow> m_rows;
    int m_batchDepth = 0;
};
