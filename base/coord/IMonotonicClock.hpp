#pragma once

#include <chrono>
#include <cstdint>

namespace Lumiq::Coord {

// A monotonic time source: readings only ever grow and have no calendar meaning. Injected wherever
// code measures elapsed time, so tests can use a fake one (testing/FakeMonotonicClock.hpp). Safe from any
// thread.
class IMonotonicClock {
  public:
    virtual ~IMonotonicClock() = default;

    // Time since an arbitrary fixed point, in nanoseconds.
    virtual std::int64_t GetTimestamp() const = 0;

    std::chrono::nanoseconds GetElapsedTime(std::int64_t startTimestamp) const {
        return std::chrono::nanoseconds(GetTimestamp() - startTimestamp);
    }
};

}  // namespace Lumiq::Coord
