#pragma once

class ConnectionSlots;
class MonitorTable;
struct SqlCommand;

// Replaces every row of the monitor table with the servers that one row-returning
// statement selects, in the store's order, and starts the per-row state afresh: the
// old rows' connections are released, one is created per new row, iRound becomes 1 and
// every new row starts with zero ping statistics. The shared result set is left open.
// When the statement cannot be opened the table ends empty. Views see one reset.
void LoadServerList(MonitorTable &table, ConnectionSlots &connections, const SqlCommand &sSqlCmd);
