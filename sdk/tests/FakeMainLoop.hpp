#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Channel.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "sdk/Canon/CanonOperationQueueClosedException.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"

namespace Lumiqhost::Canon {

// A stand-in for the main-thread loop in tests: a queue of main-thread items and, once Start is called,
// a thread of its own that plays the process main thread and runs one item at a time (no run-loop
// pump). When its loop ends it closes its queue and abandons what is left, like the real loop.
class FakeMainLoop final : public Infrastructure::MainLoop::IMainLoopOperationQueue,
                           public Infrastructure::MainLoop::IMainLoopThreadValidator {
  public:
    ~FakeMainLoop() override { Stop(); }

    void Start() {
        thread_ = std::thread([this] {
            mainThreadId_.store(Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId());
            started_.store(true);
            started_.notify_all();
            Run(stop_.Token());
        });
        started_.wait(false);
    }

    void Stop() {
        stop_.Cancel();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void EnqueueCanonOperationToRunOnMainLoopAsync(Item item,
                                                   const Lumiq::Coord::CancellationToken& token) override {
        try {
            queue_.Write(std::move(item), token);
        } catch (const Lumiq::Coord::ChannelClosedException&) {
            throw Canon::CanonOperationQueueClosedException(stop_.Token());
        }
        enqueued_.fetch_add(1);
    }

    bool IsRunningOnMainThread() const noexcept override {
        return Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId() == mainThreadId_.load();
    }
    bool CheckRunningOnMainThread(bool /*throwOnMismatch*/) override { return IsRunningOnMainThread(); }

    // Makes the calling thread count as the main thread (for tests that run items inline).
    void AdoptCurrentThreadAsMain() {
        mainThreadId_.store(Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId());
    }

    std::size_t EnqueuedCount() const { return enqueued_.load(); }
    std::size_t PendingCount() const { return queue_.Count(); }
    // Takes the next queued item without running it.
    std::optional<Item> TakeNext() { return queue_.TryRead(); }

  private:
    void Run(const Lumiq::Coord::CancellationToken& token) {
        try {
            while (!token.IsCancellationRequested()) {
                std::optional<Item> item = queue_.TryReadFor(std::chrono::milliseconds(10), token);
                if (item) {
                    (*item)->ExecuteWithLockingAsync(token);
                }
            }
        } catch (const Lumiq::Coord::OperationCanceledException&) {
        }
        for (const Item& stranded : queue_.Close()) {
            stranded->Abandon();
        }
    }

    Lumiq::Coord::Channel<Item> queue_;
    Lumiq::Coord::CancellationTokenSource stop_;
    std::thread thread_;
    std::atomic<std::int32_t> mainThreadId_{-1};
    std::atomic<bool> started_{false};
    std::atomic<std::size_t> enqueued_{0};
};

}  // namespace Lumiqhost::Canon
