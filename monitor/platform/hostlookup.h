#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

struct HostLookupState;

// The address a host name is pinged at: its first IPv4 address, else its first IPv6
// address. Lookups run on threads of their own; one that takes longer than its caller
// waits goes on by itself and its answer is kept for a while, so the next lookup of the
// same name finds it at once.
class HostLookup final
{
public:
    // Starts looking the name up, or joins the lookup of it under way, or takes its
    // fresh answer; returns at once.
    explicit HostLookup(const QString &name);

    bool Done() const;
    // Whether the lookup was done at the time given (an answer kept from before was).
    bool DoneBy(std::chrono::steady_clock::time_point time) const;
    // The address once done; nullopt when the name does not resolve.
    std::optional<EchoTarget> Answer() const;
    // Waits at most timeoutMs for the answer; nullopt when there is none by then.
    std::optional<EchoTarget> Wait(int timeoutMs) const;

private:
    std::shared_ptr<HostLookupState> m_state;
};
