#pragma once

// The per-position TCP client instances of the monitor rows, as the list loader sees
// them: released before a reload, created (or reused) for each appended row.
class ConnectionSlots
{
public:
    virtual ~ConnectionSlots() = default;
    virtual void ReleaseConnection(int position) = 0;
    virtual void CreateConnection(int position) = 0;
};
