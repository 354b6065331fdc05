#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The thirteen result-list columns in display order. Every cell is addressed by one of
// these, so a misspelt column does not compile.
enum class Column : int {
    ID,
    DisplayName,
    IPAddress,
    Port,
    Status,
    ReplyTime,
    ReplyErr,
    PingTime,
    PingErr,
    PingState,
    PostData,
    ReplyData,
    AddTime,
};

inline constexpr int MonitorColumnCount = 13;

// Key text (also the name of the stored field it shows) and caption of one column. The
// caption is the Chinese source text (UTF-8); ColumnCaption gives it in the program's
// language.
struct MonitorColumn
{
    Column column;
    QStringView key;
    const char *caption;
};

// The columns in display order; the 1-based position of a column is its index + 1.
const std::array<MonitorColumn, MonitorColumnCount> &MonitorColumns();

constexpr int ColumnPosition(Column column)
{
    return int(column) + 1;
}

// The column at a 1-based position; nullopt outside 1..13.
std::optional<Column> ColumnAt(int position);

// The column whose key text is `key` (exact case); nullopt for any other text.
std::optional<Column> ColumnFromKey(QStringView key);

QStringView ColumnKey(Column column);
QString ColumnCaption(Column column);
