/*
 * Repeats a camera call while it answers busy and reports how long that took. The four public
 * forms end in one loop: the result-returning forms are adapted to plain error codes, and the
 * untimed forms run the timed loop and keep only its code.
 */
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsBusyRetryService.hpp"

#include <algorithm>
#include <utility>

#include "base/coord/Sleep.hpp"
#include "diagnostics/engine/Features/SpeedTest/SpeedTestTexts.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// An empty sleeper is replaced here, so the loop can call it without a check.
DiagnosticsBusyRetryService::DiagnosticsBusyRetryService(const Lumiq::Coord::IMonotonicClock& clock,
                                                         Sleeper sleeper)
    : clock_(clock),
      sleeper_(sleeper ? std::move(sleeper)
                       : Sleeper([](std::chrono::milliseconds delay,
                                    const Lumiq::Coord::CancellationToken& token) {
                             Lumiq::Coord::Sleep(delay, token);
                         })) {}

BusyRetryTimingResult DiagnosticsBusyRetryService::InvokeWithRetryTimedAsync(
    const CodeOperation& operation, int attemptLimit, int firstDelayMs, int delayCapMs,
    const Lumiq::Coord::CancellationToken& token) const {
    const std::int64_t started = clock_.GetTimestamp();
    BusyRetryTimingResult result;
    int delay = firstDelayMs;
    // With the limits 8, 150 and 1500 a camera that stays busy is waited for 150, 300, 600, 1200,
    // 1500, 1500 and 1500 ms. A limit below 1 makes no call and returns Err 0, so callers pass at
    // least 1.
    for (int attempt = 1; attempt <= attemptLimit; ++attempt) {
        token.ThrowIfCancellationRequested();
        const std::int64_t callStarted = clock_.GetTimestamp();
        result.Err = operation();
        if (attempt == 1) {
            result.FirstCallMs = SpeedTestTexts::WholeMilliseconds(clock_.GetElapsedTime(callStarted));
        }
        // Leaving before the count and the wait means the last attempt is not followed by a
        // useless delay: eight busy answers give Retries 7, and Err keeps the busy code.
        if (!IsBusy(result.Err) || attempt == attemptLimit) {
            break;
        }
        ++result.Retries;
        sleeper_(std::chrono::milliseconds(delay), token);
        // The cap applies from the second wait on; the first delay is used as given.
        delay = std::min(delay * 2, delayCapMs);
    }
    result.EffectiveMs = SpeedTestTexts::WholeMilliseconds(clock_.GetElapsedTime(started));
    return result;
}

BusyRetryTimingResult DiagnosticsBusyRetryService::InvokeWithRetryTimedAsync(
    const ResultOperation& operation, int attemptLimit, int firstDelayMs, int delayCapMs,
    const Lumiq::Coord::CancellationToken& token) const {
    return InvokeWithRetryTimedAsync(CodeOperation([&operation] { return operation().EdsError(); }),
                                     attemptLimit, firstDelayMs, delayCapMs, token);
}

std::uint32_t DiagnosticsBusyRetryService::InvokeWithRetryAsync(
    const CodeOperation& operation, int attemptLimit, int firstDelayMs, int delayCapMs,
    const Lumiq::Coord::CancellationToken& token) const {
    return InvokeWithRetryTimedAsync(operation, attemptLimit, firstDelayMs, delayCapMs, token).Err;
}

std::uint32_t DiagnosticsBusyRetryService::InvokeWithRetryAsync(
    const ResultOperation& operation, int attemptLimit, int firstDelayMs, int delayCapMs,
    const Lumiq::Coord::CancellationToken& token) const {
    return InvokeWithRetryTimedAsync(operation, attemptLimit, firstDelayMs, delayCapMs, token).Err;
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
