#pragma once

#include <atomic>
#include <cstdint>

#include "camera/Canon/State/PowerZoomPosition.hpp"

namespace Lumiqhost::Canon::State {

// Power-zoom availability and positions of one camera. `Info` is the word of the last power-zoom
// information event (bit 0: a power zoom is present), replaced by an atomic exchange; any thread.
class PowerZoomState {
  public:
    static constexpr std::int32_t kPresentBit = 1;

    PowerZoomPosition& Position() noexcept { return position_; }
    const PowerZoomPosition& Position() const noexcept { return position_; }

    std::int32_t Info() const noexcept { return info_.load(std::memory_order_acquire); }
    // Installs `info` and hands back the word it replaced.
    std::int32_t ExchangeInfo(std::int32_t info) noexcept {
        return info_.exchange(info, std::memory_order_acq_rel);
    }
    bool IsPresent() const noexcept { return (Info() & kPresentBit) != 0; }

  private:
    PowerZoomPosition position_;
    std::atomic<std::int32_t> info_{0};
};

}  // namespace Lumiqhost::Canon::State
