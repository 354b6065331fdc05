#pragma once

class ConnectionSlots;
class MonitorTable;
struct SqlCommand;

// Replaces every row of the monitor table with the servers that one row-returning
// statement selects, in the store's order, and starts the per-row state afresh: the
// old rows' connections are released, one is created per new row, iRound becomes 1 and
// the ping statistics are zeroed for positions 0..record count. The shared result set
// is left open. When the statement cannot be opened the table ends empty and the
// statistics keep their old contents. Views see one reset.
void LoadServerList(MonitorTable &table, ConnectionSlots &connections, const SqlCommand &sSqlCmd);
