#include "base/coord/SystemMonotonicClock.hpp"

#include <chrono>

namespace Lumiq::Coord {

SystemMonotonicClock& SystemMonotonicClock::Instance() {
    static SystemMonotonicClock instance;
    return instance;
}

std::int64_t SystemMonotonicClock::GetTimestamp() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace Lumiq::Coord
