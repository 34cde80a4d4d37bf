#pragma once

#include <chrono>

namespace Lumiq::Coord {

// The wait without end: a timeout or delay at least this long never runs out. Waits compare against it
// instead of adding it to a clock reading, which would overflow.
inline constexpr std::chrono::nanoseconds kForever = std::chrono::hours(24 * 365 * 100);

}  // namespace Lumiq::Coord
