#pragma once
// A timer that calls its callback at a due time and then, when a period is set, every period. Its owner
// sets, resets and disposes it; ticks run on the timer's own thread, never on the owner's.

#include <chrono>

namespace Lumiqhost::Utils {

class ITimer {
  public:
    static constexpr std::chrono::milliseconds kInfinite{-1};

    virtual ~ITimer() = default;

    // Sets the next tick `dueTime` from now (0: at once; kInfinite: stopped) and the period after it
    // (kInfinite or 0: once). Replaces any earlier setting. False once the timer is disposed.
    virtual bool Change(std::chrono::milliseconds dueTime, std::chrono::milliseconds period) = 0;

    // Stops the timer and waits for a tick that is running to return (unless called from that tick).
    // Idempotent; no tick starts afterwards.
    virtual void Dispose() = 0;
};

}  // namespace Lumiqhost::Utils
