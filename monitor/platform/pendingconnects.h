#pragma once

#include <QtGlobal>
#include <functional>

// Connection attempts under way, watched all together: one epoll set for every socket
// whose non-blocking connect has not finished, and one notifier on it, so the event loop
// does not poll each of thousands of pending attempts at every turn.
namespace PendingConnects {

// Called once with the connect's outcome: 0 when connected, else an errno value.
using Outcome = std::function<void(int error)>;

// Watches a socket whose connect is in progress; an attempt neither done nor failed
// after timeoutMs ends with ETIMEDOUT. Returns a ticket for Forget, or 0 when the socket
// cannot be watched (errno says why).
quint64 Watch(int fd, int timeoutMs, Outcome outcome);
// Stops watching without calling the outcome; the caller still owns the socket.
void Forget(quint64 ticket);
// How many attempts are watched now.
int Count();

} // namespace PendingConnects
