#pragma once

#include <atomic>

#include "sdk/Canon/IEdsdkRunState.hpp"

namespace Lumiqhost::Canon {

// The SDK run flag and the shutdown latch: both false at construction; release stores, acquire loads.
// One per process.
class EdsdkRunState final : public IEdsdkRunState {
  public:
    bool IsSdkRunning() const noexcept override { return running_.load(std::memory_order_acquire); }
    void MarkSdkRunning() noexcept override { running_.store(true, std::memory_order_release); }
    void MarkSdkStopped() noexcept override { running_.store(false, std::memory_order_release); }

    bool IsShuttingDown() const noexcept override { return shuttingDown_.load(std::memory_order_acquire); }
    void BeginShutdown() noexcept override { shuttingDown_.store(true, std::memory_order_release); }
    void EndShutdown() noexcept override { shuttingDown_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> running_{false};
    std::atomic<bool> shuttingDown_{false};
};

}  // namespace Lumiqhost::Canon
