#pragma once

namespace Lumiqhost::Canon {

// Marks the calling thread as the one running the SDK shutdown sequence, for the scope's lifetime. The
// operation queue still takes work from a marked thread once the shutdown latch is set (the sequence's
// release of camera references, the SDK stop and its clean-up all queue from the thread that runs the
// sequence); work from every other thread is refused then. A thread-local flag: one scope per thread at
// a time, nested scopes restore the outer state.
class CanonSdkShutdownScope {
  public:
    CanonSdkShutdownScope() noexcept : outer_(active_) { active_ = true; }
    ~CanonSdkShutdownScope() { active_ = outer_; }
    CanonSdkShutdownScope(const CanonSdkShutdownScope&) = delete;
    CanonSdkShutdownScope& operator=(const CanonSdkShutdownScope&) = delete;

    // Whether the calling thread is inside a scope.
    static bool IsActive() noexcept { return active_; }

  private:
    static inline thread_local bool active_ = false;
    bool outer_;
};

}  // namespace Lumiqhost::Canon
