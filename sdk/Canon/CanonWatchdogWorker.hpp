#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/IMonotonicClock.hpp"
#include "base/host/IHostedService.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"
#include "sdk/Canon/ICanonProcessAbort.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Canon {

// Notices an SDK call that has been executing for longer than EdsdkWatchdogTimeoutSeconds (read at each
// use; 0 or less turns the watchdog off) and aborts the process, since a native call cannot be cancelled
// and holds the EDSDK lock. Work that waits for the lock is never a reason, however long it waits.
//
// A hosted service with a thread of its own ("CanonWatchdogWorker"), independent of the executor and the
// main thread: every check interval it reads the tracker's current record once and measures its age on
// `clock`, the tracker's own clock. StopAsync cancels the worker's stop source and returns at once; it
// never waits for the loop, which may be blocked inside the abort. A failing check ends the loop (logged)
// and leaves the watchdog off for the rest of the process. Every line of the loop is written through
// LogSafely. The destructor cancels and joins the thread. `clock` must outlive the worker.
class CanonWatchdogWorker final : public Lumiq::Host::IHostedService {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonWatchdogWorker";
    static constexpr const char* kThreadName = "CanonWatchdogWorker";
    static constexpr std::chrono::milliseconds kDefaultCheckInterval{5000};

    CanonWatchdogWorker(std::shared_ptr<ICanonInFlightOperationTracker> tracker,
                        std::shared_ptr<ICanonProcessAbort> processAbort,
                        std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
                        const Lumiq::Log::LoggerFactory& loggerFactory,
                        const Lumiq::Coord::IMonotonicClock& clock,
                        std::chrono::milliseconds checkInterval = kDefaultCheckInterval);
    ~CanonWatchdogWorker() override;
    CanonWatchdogWorker(const CanonWatchdogWorker&) = delete;
    CanonWatchdogWorker& operator=(const CanonWatchdogWorker&) = delete;

    std::string Name() const override { return kThreadName; }
    void StartAsync(const Lumiq::Coord::CancellationToken& token) override;
    void StopAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    std::int32_t WatchdogTimeoutSeconds() const noexcept;
    void WatchAsync();
    void CheckInFlightOperation();

    const std::shared_ptr<ICanonInFlightOperationTracker> tracker_;
    const std::shared_ptr<ICanonProcessAbort> processAbort_;
    const std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration_;
    const Lumiq::Log::Logger logger_;
    const Lumiq::Coord::IMonotonicClock& clock_;
    const std::chrono::milliseconds checkInterval_;
    Lumiq::Coord::CancellationTokenSource stop_;
    std::mutex threadMutex_;
    std::thread thread_;  // guarded by threadMutex_
};

}  // namespace Lumiqhost::Canon
