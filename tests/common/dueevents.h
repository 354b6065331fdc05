#pragma once

#include <QCoreApplication>

// Runs what the event loop has due now, a few rounds deep, without waiting for time to
// pass. On loopback that is every consequence of what was done so far: a write is in the
// peer's queue, and a close or a refusal at the peer, when the call returns. A test then
// checks that nothing changed without sleeping through a guess of how long it takes.
inline void RunDueEvents()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
