#pragma once

#include "table/columns.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

struct MonitorCell
{
    QString text;
    QString toolTip;
    QString tag;
};

// Echo statistics of one server since the list was loaded.
struct PingStatistics
{
    qint16 iPingFail = 0; // failed echoes
    qint16 iPingAvg = 0;  // mean delay of the successful echoes, ms
    // With several echoes per run: echoes sent and lost, and the answered ones' round
    // trips added up in µs, since the list was loaded.
    qint64 echoesSent = 0;
    qint64 echoesLost = 0;
    qint64 answeredUs = 0;
};

// One server's live state: thirteen cells, the check state and the echo statistics.
// The serial names the row for as long as it is in the table, wherever sorting or
// removals move it; the engine's per-row connection is bound to it.
struct MonitorRow
{
    std::array<MonitorCell, MonitorColumnCount> cells;
    bool ticked = false;
    int serial = 0;
    PingStatistics stats;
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

    // A failure count (ReplyErr, PingErr) also marks whether the row's last attempt of
    // its kind failed, which the colours and the list of failed servers go by.
    // MarkFailed counts one more failure and sets the mark; ClearFailed puts the count
    // back to 0 and clears it.
    bool MarkFailed(int position, Column column);
    bool ClearFailed(int position, Column column);
    bool IsMarkedFailed(int position, Column column) const;

    // Read access for views: row by 1-based position, nullptr when out of range.
    const MonitorRow *Row(int position) const;

    // The echo statistics of the row at a position; nullptr when out of range.
    PingStatistics *Stats(int position);

    // The serial of the row at a position, and the current position of the row with a
    // serial; nullopt when there is no such row (it was removed or the list reloaded).
    std::optional<int> Serial(int position) const;
    std::optional<int> PositionOf(int serial) const;
    // Serials of every row in table order.
    std::vector<int> Serials() const;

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

    // Table-wide counters.
    int iRound = 1;
    qint16 iReplyCount = 0;
    qint16 iSockErrCount = 0;
    qint16 iPingErrCount = 0;

signals:
    // A row left the table (removed, cleared or replaced by a load), batched or not.
    void rowDiscarded(int serial);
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
    int m_lastSerial = 0; // serials are never reused, not even across reloads
    // serial -> 0-based index; rebuilt on demand after rows moved or went.
    mutable std::unordered_map<int, int> m_indexOfSerial;
    mutable bool m_indexStale = false;
};
