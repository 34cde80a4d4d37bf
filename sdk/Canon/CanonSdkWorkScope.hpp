#pragma once

namespace Lumiqhost::Canon {

// Marks the calling thread, for the scope's lifetime, as one whose SDK work the shutdown needs. Once the
// run state's shutdown latch is set the operation queue still takes work from:
//   - Shutdown: the thread running the SDK shutdown sequence (its release of camera references, the SDK
//     stop and its clean-up all queue from there);
//   - CameraLayer: the download and event processing loops, while the SDK still runs (finishing or
//     cancelling a transfer and giving back event references is what the sequence waits for);
// and refuses work from every other thread (requests of every front end, the keep-alive). A thread-local
// value: one scope per thread at a time, a nested scope restores the outer kind.
class CanonSdkWorkScope {
  public:
    enum class Kind {
        None,
        CameraLayer,
        Shutdown,
    };

    explicit CanonSdkWorkScope(Kind kind) noexcept : outer_(current_) { current_ = kind; }
    ~CanonSdkWorkScope() { current_ = outer_; }
    CanonSdkWorkScope(const CanonSdkWorkScope&) = delete;
    CanonSdkWorkScope& operator=(const CanonSdkWorkScope&) = delete;

    // The calling thread's kind (None outside any scope).
    static Kind Current() noexcept { return current_; }

  private:
    static inline thread_local Kind current_ = Kind::None;
    Kind outer_;
};

}  // namespace Lumiqhost::Canon
