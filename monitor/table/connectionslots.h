#pragma once

// The per-row TCP client instances of the monitor rows, as the list loader sees them:
// released before a reload, created (or reused) for each appended row. The loader names
// a row by its position at the moment of the call; the instance stays with that row.
class ConnectionSlots
{
public:
    virtual ~ConnectionSlots() = default;
    virtual void ReleaseConnection(int position) = 0;
    virtual void CreateConnection(int position) = 0;
};
