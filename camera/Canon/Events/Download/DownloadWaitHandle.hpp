#pragma once

#include <functional>
#include <utility>

#include "base/coord/Completion.hpp"
#include "camera/Canon/Events/Download/DownloadCompletionResult.hpp"

namespace Lumiqhost::Canon::Events::Download {

// What a caller of PrepareWaitForDownload holds: `Started` completes when a matching download starts,
// `Completion` with its result when that download ends. Dispose (also run by the destructor) removes
// the waiter from the monitor once; later calls do nothing, and a disposed waiter is never resolved.
// Movable, not copyable; one owner at a time, the signals may be waited on from any thread (copies of
// them share the outcome).
class DownloadWaitHandle {
  public:
    DownloadWaitHandle(Lumiq::Coord::Completion<void> started,
                       Lumiq::Coord::Completion<DownloadCompletionResult> completion,
                       std::function<void()> disposeAction)
        : started_(std::move(started)),
          completion_(std::move(completion)),
          disposeAction_(std::move(disposeAction)) {}
    DownloadWaitHandle(DownloadWaitHandle&& other) noexcept
        : started_(other.started_),
          completion_(other.completion_),
          disposeAction_(std::exchange(other.disposeAction_, nullptr)) {}
    DownloadWaitHandle& operator=(DownloadWaitHandle&& other) noexcept {
        if (this != &other) {
            Dispose();
            started_ = other.started_;
            completion_ = other.completion_;
            disposeAction_ = std::exchange(other.disposeAction_, nullptr);
        }
        return *this;
    }
    DownloadWaitHandle(const DownloadWaitHandle&) = delete;
    DownloadWaitHandle& operator=(const DownloadWaitHandle&) = delete;
    ~DownloadWaitHandle() { Dispose(); }

    const Lumiq::Coord::Completion<void>& Started() const noexcept { return started_; }
    const Lumiq::Coord::Completion<DownloadCompletionResult>& Completion() const noexcept {
        return completion_;
    }
    bool IsDisposed() const noexcept { return !disposeAction_; }

    void Dispose() noexcept {
        if (auto action = std::exchange(disposeAction_, nullptr)) {
            action();
        }
    }

  private:
    Lumiq::Coord::Completion<void> started_;
    Lumiq::Coord::Completion<DownloadCompletionResult> completion_;
    std::function<void()> disposeAction_;
};

}  // namespace Lumiqhost::Canon::Events::Download
