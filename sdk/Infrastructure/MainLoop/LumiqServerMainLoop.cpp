#include "sdk/Infrastructure/MainLoop/LumiqServerMainLoop.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/Sleep.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ProcessFailureMark.hpp"
#include "sdk/Canon/CanonInFlightOperationTrackerExtensions.hpp"
#include "sdk/Canon/CanonOperationQueueClosedException.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"

namespace Lumiqhost::Infrastructure::MainLoop {

using EDSDKLib::Utils::MacOsHelper;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Coord::ThreadRegistry;

namespace {

constexpr std::chrono::milliseconds kIdleWait{10};

}  // namespace

LumiqServerMainLoop::LumiqServerMainLoop(
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    std::shared_ptr<Canon::Threading::ILockingStrategyFactory> lockingStrategyFactory,
    std::shared_ptr<Canon::ICanonInFlightOperationTracker> tracker,
    std::shared_ptr<Canon::IEdsdkPlatformInfo> platformInfo, std::shared_ptr<Canon::IEdsdkRunState> runState,
    std::shared_ptr<IVersionLogger> versionLogger, const Lumiq::Log::LoggerFactory& loggerFactory,
    std::int32_t mainThreadId, const Lumiq::Coord::IMonotonicClock& clock, Pump pump)
    : applicationLifetime_(std::move(applicationLifetime)),
      lockingStrategyFactory_(std::move(lockingStrategyFactory)),
      tracker_(std::move(tracker)),
      platformInfo_(std::move(platformInfo)),
      runState_(std::move(runState)),
      versionLogger_(std::move(versionLogger)),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      mainThreadId_(mainThreadId),
      clock_(clock),
      pump_(std::move(pump)),
      windowStart_(clock.GetTimestamp()) {
    loopSource_ = CancellationTokenSource::CreateLinkedTokenSource(
        stopSource_.Token(), applicationLifetime_->ApplicationStopped());
    if (!pump_.CallRunLoop) {
        pump_.CallRunLoop = [] { return MacOsHelper::CallRunLoop(); };
    }
    if (!pump_.EdsGetEvent) {
        pump_.EdsGetEvent = [] { return EDSDKLib::EDSDK::EdsGetEvent(); };
    }
}

void LumiqServerMainLoop::RunMainLoop() {
    struct End {
        LumiqServerMainLoop& loop;
        ~End() {
            for (const Item& stranded : loop.queue_.Close()) {
                stranded->Abandon();
            }
            loop.logger_.Debug("Main loop stopped.");
            loop.applicationLifetime_->StopApplication();
        }
    } end{*this};

    CheckRunningOnMainThread(true);
    RunMainLoopAsync(loopSource_.Token());
}

void LumiqServerMainLoop::RunMainLoopAsync(const CancellationToken& token) {
    try {
        versionLogger_->LogVersionInformationAsync(token);
        logger_.Debug("Application loop running on thread ID {ThreadId}",
                      ThreadRegistry::CurrentManagedThreadId());
        const std::unique_ptr<Canon::Threading::ILockingStrategy> strategy =
            lockingStrategyFactory_->Create();
        while (!token.IsCancellationRequested()) {
            if (!CheckRunningOnMainThread(false)) {
                logger_.Debug(
                    "Application is not running on main thread. Application will be stop to prevent "
                    "potential issues "
                    "with EDSDK library which is not thread safe. And or with CFRunLoop which must run on "
                    "main "
                    "thread.");
                break;
            }
            try {
                PumpEdsdkEventsAsync(*strategy, token);
            } catch (const OperationCanceledException&) {
                throw;
            } catch (...) {
                logger_.Error(std::current_exception(), "Error while calling MacOsHelper.CallRunLoop");
                Lumiq::Host::ProcessFailureMark::Set();
                break;
            }
            if (std::optional<Item> item = queue_.TryRead()) {
                (*item)->ExecuteWithLockingAsync(token);
            } else {
                Lumiq::Coord::Sleep(kIdleWait, token);
            }
        }
    } catch (const OperationCanceledException&) {
        if (!token.IsCancellationRequested()) {
            throw;
        }
        logger_.Information("Main loop is canceled.");
    }
}

void LumiqServerMainLoop::PumpEdsdkEventsAsync(Canon::Threading::ILockingStrategy& strategy,
                                               const CancellationToken& token) {
    const Lumiq::Coord::FifoLock::Releaser sdkLock = strategy.AcquireAsync(token);
    const MacOsHelper::RunLoopPumpResult result =
        Canon::RunTracked(*tracker_, "CallRunLoop", [this] { return pump_.CallRunLoop(); });
    ReportRunLoopWakeUps(result);
    if (platformInfo_->OsPlatform() == EDSDKLib::OsPlatform::Osx && runState_->IsSdkRunning()) {
        Canon::RunTracked(*tracker_, "EdsGetEvent", [this] { return pump_.EdsGetEvent(); });
    }
}

void LumiqServerMainLoop::ReportRunLoopWakeUps(const MacOsHelper::RunLoopPumpResult& result) {
    if (!result.StillWaiting) {
        return;
    }
    ++stillWaitingCount_;
    if (clock_.GetElapsedTime(windowStart_) < std::chrono::seconds(kWakeUpReportIntervalSeconds)) {
        return;
    }
    const MacOsHelper::CFRunLoopExitReason exitReason =
        result.ExitReason.value_or(MacOsHelper::CFRunLoopExitReason::Finished);
    logger_.Warning(
        "CFRunLoop still reported itself waiting after {WakeUpAttempts} wake-up attempts, {Count} time(s) in "
        "the "
        "last {IntervalSeconds}s. Last exit reason: {ExitReason}.",
        result.WakeUpAttempts, stillWaitingCount_, static_cast<double>(kWakeUpReportIntervalSeconds),
        exitReason);
    stillWaitingCount_ = 0;
    windowStart_ = clock_.GetTimestamp();
}

void LumiqServerMainLoop::RequestStop() {
    if (stopRequested_.exchange(true)) {
        return;
    }
    logger_.Debug("Main loop stop requested.");
    stopSource_.Cancel();
}

void LumiqServerMainLoop::EnqueueCanonOperationToRunOnMainLoopAsync(Item item,
                                                                    const CancellationToken& token) {
    try {
        queue_.Write(std::move(item), token);
    } catch (const Lumiq::Coord::ChannelClosedException&) {
        throw Canon::CanonOperationQueueClosedException(loopSource_.Token());
    }
}

bool LumiqServerMainLoop::IsRunningOnMainThread() const noexcept {
    return ThreadRegistry::CurrentManagedThreadId() == mainThreadId_;
}

bool LumiqServerMainLoop::CheckRunningOnMainThread(bool throwOnMismatch) {
    const std::int32_t current = ThreadRegistry::CurrentManagedThreadId();
    if (current == mainThreadId_) {
        return true;
    }
    logger_.Error(
        "Application is running on thread ID {ThreadId}, but it should be running on thread ID "
        "{MainThreadId}.",
        current, mainThreadId_);
    if (throwOnMismatch) {
        throw std::logic_error("Application is running on thread ID " + std::to_string(current) +
                               ", but it should be running on thread ID " + std::to_string(mainThreadId_) +
                               ".");
    }
    return false;
}

}  // namespace Lumiqhost::Infrastructure::MainLoop
