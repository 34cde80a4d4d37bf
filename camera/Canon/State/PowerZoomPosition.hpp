#pragma once

#include <atomic>
#include <cstdint>

namespace Lumiqhost::Canon::State {

// The power-zoom positions of one camera as last read (minimum, maximum, current), 0 until read. Written
// by queued live-view work, read by command handlers: each word is an atomic of its own, so a reader may
// see a mix of two reads, never a torn word.
class PowerZoomPosition {
  public:
    std::int32_t Min() const noexcept { return min_.load(std::memory_order_acquire); }
    std::int32_t Max() const noexcept { return max_.load(std::memory_order_acquire); }
    std::int32_t Cur() const noexcept { return cur_.load(std::memory_order_acquire); }
    void SetMin(std::int32_t value) noexcept { min_.store(value, std::memory_order_release); }
    void SetMax(std::int32_t value) noexcept { max_.store(value, std::memory_order_release); }
    void SetCur(std::int32_t value) noexcept { cur_.store(value, std::memory_order_release); }

  private:
    std::atomic<std::int32_t> min_{0};
    std::atomic<std::int32_t> max_{0};
    std::atomic<std::int32_t> cur_{0};
};

}  // namespace Lumiqhost::Canon::State
