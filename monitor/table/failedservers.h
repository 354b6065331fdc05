#pragma once

class MonitorTable;

// The failed-servers filter: keeps exactly the rows whose last socket probe or last ping
// failed (ReplyErr or PingErr marked "1"), in their order and with their cells as they
// are. Rows not probed since loading count as normal and go. Nothing else of the table
// changes; the caller repaints the row colours afterwards.
void KeepFailedServers(MonitorTable &table);
