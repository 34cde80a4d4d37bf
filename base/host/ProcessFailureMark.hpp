#pragma once

#include <atomic>

namespace Lumiq::Host {

// The process-wide mark that a run ended because of a failure: start-up failures, a failed host run, a
// worker that failed, a worker that did not stop within the host's stop deadline, a server that could
// not listen or accept, a connection loop that had to stop the application, a failed main-loop pump. The
// program's entry exits with status 1 when it is set and 0 after an orderly stop. Any thread; set once, never
// cleared (tests reset it).
class ProcessFailureMark {
  public:
    static void Set() noexcept { mark_.store(true, std::memory_order_release); }
    static bool IsSet() noexcept { return mark_.load(std::memory_order_acquire); }
    static void ResetForTests() noexcept { mark_.store(false, std::memory_order_release); }

  private:
    static inline std::atomic<bool> mark_{false};
};

}  // namespace Lumiq::Host
