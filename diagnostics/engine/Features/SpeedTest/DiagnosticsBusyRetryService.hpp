#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/IMonotonicClock.hpp"
#include "diagnostics/engine/Features/SpeedTest/BusyRetryTimingResult.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// Calls a camera operation again while the camera answers busy (EDS_ERR_DEVICE_BUSY 0x81 or
// EDS_ERR_PTP_DEVICE_BUSY 0x2019), at most `attemptLimit` calls, waiting the first delay after the first
// busy answer and doubling it up to the cap; every other code ends the loop. The timed form measures the
// first call and the whole operation on the injected monotonic clock.
//
// One shared instance, stateless; any thread. A cancelled token ends it with OperationCanceledException
// before a call or during a wait (the sleeper's); an exception of the operation passes through unchanged.
class DiagnosticsBusyRetryService {
  public:
    // Waits `delay` unless `token` is cancelled first (then throws OperationCanceledException).
    using Sleeper =
        std::function<void(std::chrono::milliseconds delay, const Lumiq::Coord::CancellationToken&)>;
    using CodeOperation = std::function<std::uint32_t()>;
    using ResultOperation = std::function<Canon::CanonOperationResult<>()>;

    // `clock` must outlive the service; no sleeper: Lumiq::Coord::Sleep.
    explicit DiagnosticsBusyRetryService(const Lumiq::Coord::IMonotonicClock& clock,
                                         Sleeper sleeper = nullptr);

    BusyRetryTimingResult InvokeWithRetryTimedAsync(const CodeOperation& operation, int attemptLimit,
                                                    int firstDelayMs, int delayCapMs,
                                                    const Lumiq::Coord::CancellationToken& token) const;
    BusyRetryTimingResult InvokeWithRetryTimedAsync(const ResultOperation& operation, int attemptLimit,
                                                    int firstDelayMs, int delayCapMs,
                                                    const Lumiq::Coord::CancellationToken& token) const;
    std::uint32_t InvokeWithRetryAsync(const CodeOperation& operation, int attemptLimit, int firstDelayMs,
                                       int delayCapMs, const Lumiq::Coord::CancellationToken& token) const;
    std::uint32_t InvokeWithRetryAsync(const ResultOperation& operation, int attemptLimit, int firstDelayMs,
                                       int delayCapMs, const Lumiq::Coord::CancellationToken& token) const;

    static bool IsBusy(std::uint32_t error) noexcept {
        return error == EDS_ERR_DEVICE_BUSY || error == EDS_ERR_PTP_DEVICE_BUSY;
    }

  private:
    const Lumiq::Coord::IMonotonicClock& clock_;
    const Sleeper sleeper_;
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
