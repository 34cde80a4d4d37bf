#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/coord/IMonotonicClock.hpp"

namespace Lumiq::Testing {

// A monotonic clock for tests: it stands still until the test moves it. Readings start at the
// given timestamp; Advance may be called from any thread.
class FakeMonotonicClock final : public Lumiq::Coord::IMonotonicClock {
  public:
    explicit FakeMonotonicClock(std::int64_t startTimestamp = 0) : now_(startTimestamp) {}

    std::int64_t GetTimestamp() const override { return now_.load(std::memory_order_acquire); }

    void Advance(std::chrono::nanoseconds delta) { now_.fetch_add(delta.count(), std::memory_order_acq_rel); }

  private:
    std::atomic<std::int64_t> now_;
};

}  // namespace Lumiq::Testing
