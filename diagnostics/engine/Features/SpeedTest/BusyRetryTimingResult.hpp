#pragma once

#include <cstdint>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// What a timed busy retry returns: the EDSDK code of the last call (0 = success), the calls repeated
// after a busy answer, the first call's duration and the whole operation's (calls and waits), both in
// whole milliseconds, truncated. An immutable value.
struct BusyRetryTimingResult {
    std::uint32_t Err = 0;
    std::int32_t Retries = 0;
    std::int64_t FirstCallMs = 0;
    std::int64_t EffectiveMs = 0;

    friend bool operator==(const BusyRetryTimingResult&, const BusyRetryTimingResult&) = default;
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
