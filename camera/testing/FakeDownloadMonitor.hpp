#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/coord/Completion.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Testing {

// A download monitor that keeps waiters and a clean-up action as the monitor does, with no download of its
// own: each PrepareWaitForDownload makes a waiter with its own start and end, live until its handle is
// disposed; StartDownload resolves the start of every live waiter, CompleteDownload the end. The action
// last scheduled is run and removed by ExecutePostDownloadCleanupAsync (whatever the camera). Tokens are
// never cancelled and the other calls do nothing. Any thread.
class FakeDownloadMonitor final : public Events::Download::ICanonDownloadMonitor {
  public:
    Lumiq::Coord::CancellationToken GetDownloadCancellationToken(const State::CameraListItem&) override {
        return Lumiq::Coord::CancellationToken::None();
    }
    void RequestCancellationAll() override {}
    void RequestCancellationUntilSdkStart() override {}
    void NotifySdkStarted() override {}
    void WaitForAllDownloadsCompletionAsync(std::chrono::nanoseconds,
                                            const Lumiq::Coord::CancellationToken&) override {}
    Events::Download::DownloadWaitHandle PrepareWaitForDownload(
        const State::CameraListItem&, std::optional<std::string> expectedCameraFileName) override {
        std::lock_guard lock(mutex_);
        ++prepared_;
        anyName_ = anyName_ && !expectedCameraFileName;
        expectedName_ = std::move(expectedCameraFileName);
        auto waiter = std::make_shared<Waiter>();
        live_.push_back(waiter);
        return Events::Download::DownloadWaitHandle(waiter->started, waiter->completion, [this, waiter] {
            std::lock_guard lock(mutex_);
            std::erase(live_, waiter);
            ++disposed_;
        });
    }
    void NotifyDownloadStarted(const State::CameraListItem&, const std::string&) override {}
    void NotifyDownloadCompleted(const State::CameraListItem&, const std::string&, std::int64_t,
                                 const std::string&) override {}
    void NotifyDownloadFailed(const State::CameraListItem&, const std::string&, bool, std::int64_t) override {
    }
    void SchedulePostDownloadCleanup(const State::CameraListItem&, CleanupAction action) override {
        std::lock_guard lock(mutex_);
        ++scheduled_;
        cleanup_ = std::move(action);
    }
    void ExecutePostDownloadCleanupAsync(const State::CameraListItem&,
                                         const Lumiq::Coord::CancellationToken& token) override {
        CleanupAction action;
        {
            std::lock_guard lock(mutex_);
            action = std::exchange(cleanup_, nullptr);
        }
        if (action) {
            action(token);
        }
    }

    void StartDownload() {
        std::lock_guard lock(mutex_);
        for (const auto& waiter : live_) {
            waiter->started.TrySetResult();
        }
    }
    void CompleteDownload(const Events::Download::DownloadCompletionResult& result) {
        std::lock_guard lock(mutex_);
        for (const auto& waiter : live_) {
            waiter->completion.TrySetResult(result);
        }
    }
    // Blocks (bounded) until a thread waits on a live waiter's start.
    bool AwaitBlockedWaiter() {
        return Lumiq::Testing::WaitUntil([this] {
            std::lock_guard lock(mutex_);
            return std::any_of(live_.begin(), live_.end(),
                               [](const auto& waiter) { return waiter->started.WaiterCount() > 0; });
        });
    }

    std::size_t LiveWaiters() const {
        std::lock_guard lock(mutex_);
        return live_.size();
    }
    int Prepared() const {
        std::lock_guard lock(mutex_);
        return prepared_;
    }
    int Disposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }
    int Scheduled() const {
        std::lock_guard lock(mutex_);
        return scheduled_;
    }
    // Whether every waiter was prepared for any file name.
    bool AllForAnyName() const {
        std::lock_guard lock(mutex_);
        return anyName_;
    }
    // The file name the last waiter was prepared for.
    std::optional<std::string> ExpectedName() const {
        std::lock_guard lock(mutex_);
        return expectedName_;
    }

  private:
    struct Waiter {
        Lumiq::Coord::Completion<void> started;
        Lumiq::Coord::Completion<Events::Download::DownloadCompletionResult> completion;
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Waiter>> live_;  // guarded by mutex_
    CleanupAction cleanup_;                      // guarded by mutex_
    int prepared_ = 0;                           // guarded by mutex_
    int disposed_ = 0;                           // guarded by mutex_
    int scheduled_ = 0;                          // guarded by mutex_
    bool anyName_ = true;                        // guarded by mutex_
    std::optional<std::string> expectedName_;    // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Testing
