#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// Texts of the speed test's ids and stamps. Stateless; any thread; never throws but std::bad_alloc.
class SpeedTestTexts {
  public:
    // A new random UUID as 32 lower-case hexadecimal digits without separators.
    static std::string NewGuidHex();
    // `instant` in UTC as "yyyyMMddHHmmss", with `withMilliseconds` followed by three millisecond digits.
    static std::string UtcStamp(std::chrono::system_clock::time_point instant, bool withMilliseconds);
    // Whole milliseconds of `duration`, truncated toward zero.
    static std::int64_t WholeMilliseconds(std::chrono::nanoseconds duration);
    // `value` as exactly 8 upper-case hexadecimal digits.
    static std::string Hex8(std::uint32_t value);
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
