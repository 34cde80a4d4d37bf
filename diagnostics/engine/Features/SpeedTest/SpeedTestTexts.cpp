/*
 * Builds the speed test's id and stamp texts with libuuid and fmt. The functions share no state
 * and can be called in any order.
 */
#include "diagnostics/engine/Features/SpeedTest/SpeedTestTexts.hpp"

#include <fmt/format.h>
#include <uuid/uuid.h>

#include <ctime>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

std::string SpeedTestTexts::NewGuidHex() {
    uuid_t id;
    // uuid_t holds 16 bytes, so two digits for each byte give the 32 characters reserved below;
    // the zero padding keeps a byte such as 0x0a as "0a".
    uuid_generate_random(id);
    std::string text;
    text.reserve(32);
    for (const unsigned char byte : id) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

std::string SpeedTestTexts::UtcStamp(std::chrono::system_clock::time_point instant, bool withMilliseconds) {
    // Flooring keeps the millisecond remainder between 0 and 999 even before 1970: 250 ms before
    // the epoch gives second -1 and remainder 750, not -250.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    std::string text = fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                                   utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (withMilliseconds) {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(instant - seconds).count();
        text += fmt::format("{:03}", millis);
    }
    return text;
}

std::int64_t SpeedTestTexts::WholeMilliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

std::string SpeedTestTexts::Hex8(std::uint32_t value) {
    return fmt::format("{:08X}", value);
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
