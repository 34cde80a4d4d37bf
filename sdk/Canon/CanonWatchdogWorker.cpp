#include "sdk/Canon/CanonWatchdogWorker.hpp"

#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "sdk/Canon/LogSafely.hpp"

namespace Lumiqhost::Canon {

CanonWatchdogWorker::CanonWatchdogWorker(
    std::shared_ptr<ICanonInFlightOperationTracker> tracker, std::shared_ptr<ICanonProcessAbort> processAbort,
    std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
    const Lumiq::Log::LoggerFactory& loggerFactory, const Lumiq::Coord::IMonotonicClock& clock,
    std::chrono::milliseconds checkInterval)
    : tracker_(std::move(tracker)),
      processAbort_(std::move(processAbort)),
      configuration_(std::move(configuration)),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      clock_(clock),
      checkInterval_(checkInterval) {}

CanonWatchdogWorker::~CanonWatchdogWorker() {
    stop_.Cancel();
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::int32_t CanonWatchdogWorker::WatchdogTimeoutSeconds() const noexcept {
    return configuration_->EdsdkWatchdogTimeoutSeconds();
}

void CanonWatchdogWorker::StartAsync(const Lumiq::Coord::CancellationToken&) {
    const std::int32_t timeoutSeconds = WatchdogTimeoutSeconds();
    if (timeoutSeconds <= 0) {
        logger_.Information("EDSDK watchdog is disabled (EdsdkWatchdogTimeoutSeconds=0).");
        return;
    }
    logger_.Information("EDSDK watchdog enabled, timeout {TimeoutSeconds}s.",
                        static_cast<double>(timeoutSeconds));
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { WatchAsync(); });
    }
}

void CanonWatchdogWorker::StopAsync(const Lumiq::Coord::CancellationToken&) {
    stop_.Cancel();
}

void CanonWatchdogWorker::WatchAsync() {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName(kThreadName);
    const Lumiq::Coord::CancellationToken stopToken = stop_.Token();
    try {
        while (!stopToken.WaitFor(checkInterval_)) {
            CheckInFlightOperation();
        }
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        if (!stopToken.IsCancellationRequested()) {
            const std::exception_ptr failure = std::current_exception();
            LogSafely([&] { logger_.Error(failure, "Unhandled exception in EDSDK watchdog."); });
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        LogSafely([&] { logger_.Error(failure, "Unhandled exception in EDSDK watchdog."); });
    }
    LogSafely([&] { logger_.Debug("EDSDK watchdog stopped."); });
}

void CanonWatchdogWorker::CheckInFlightOperation() {
    const std::int32_t limitSeconds = WatchdogTimeoutSeconds();
    if (limitSeconds <= 0) {
        return;
    }
    const std::shared_ptr<const CanonInFlightOperation> record = tracker_->CurrentOperation();
    if (!record || record->Phase != CanonOperationPhase::Executing) {
        return;
    }
    const std::chrono::nanoseconds duration = clock_.GetElapsedTime(record->StartedTimestamp);
    if (duration < std::chrono::seconds(limitSeconds)) {
        return;
    }
    const long long executedSeconds = std::llround(std::chrono::duration<double>(duration).count());
    const std::string reason = fmt::format(
        "EDSDK watchdog: operation '{}' has been executing for {}s on thread {} (limit {}s). The native call "
        "cannot be cancelled and holds the EDSDK lock, so the process is being aborted to recover.",
        record->OperationName, executedSeconds, record->ThreadId, limitSeconds);
    LogSafely([&] { logger_.Critical("{Reason}", reason); });
    processAbort_->Abort(reason);
}

}  // namespace Lumiqhost::Canon
