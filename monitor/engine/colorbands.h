#pragma once

#include <vector>

class MonitorTable;

// Background band of one row: red for a failed socket probe, green (over red) for a
// failed ping, none otherwise.
enum class RowBand { None, Red, Green };

// The bands of every row, in table order, from the ReplyErr and PingErr marks.
std::vector<RowBand> ComputeColorBands(const MonitorTable &table);
