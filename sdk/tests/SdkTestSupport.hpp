/*
 * Assembles the operation queue with its locking, tracker, validators and a capturing log, and
 * runs an executor worker on it for SDK tests. The queue and the workers made here share one
 * tracker, executor validator, locking factory and run state, so what one records the other sees.
 * Constructing the harness starts no thread: a test calls StartExecutor, and starts the main loop
 * itself if it needs one. Afterwards it reads the log through the helpers, and the destructor
 * stops both loops.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogEvent.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/tests/FakeMainLoop.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/Gate.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon {

inline constexpr auto kBound = Lumiq::Testing::kWaitBound;
using Lumiq::Testing::Gate;
using Lumiq::Testing::WaitUntil;

// Compared by value in all three fields, so a test can match a whole list of lines at once.
struct LoggedLine {
    Lumiq::Log::LogLevel level;
    std::string sourceContext;
    std::string message;
    friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

// Makes googletest print a readable line in failures. It is inline because the header may be
// included by several test files.
inline void PrintTo(const LoggedLine& line, std::ostream* os) {
    *os << "[" << Lumiq::Log::ToShortName(line.level) << "] " << line.sourceContext << ": " << line.message;
}

// The queue with everything it stands on, real parts only, but a fake main loop; a capturing log.
class QueueHarness {
  public:
    // The main loop is passed twice because it serves both as the operation queue and as the
    // thread validator. The queue is made in the body, when all the parts below have been
    // initialised.
    QueueHarness() {
        queue = std::make_shared<Canon::CanonOperationQueue>(
            executorValidator, mainLoop, mainLoop, lockingFactory, tracker, log.Factory(), runState);
    }

    // The executor ends first, while the main loop can still run items. Stop() also copes with a
    // main loop that was never started.
    ~QueueHarness() {
        StopExecutor();
        mainLoop->Stop();
    }

    // Returns a worker that is not started yet. Pass it to StartExecutor so that the harness also
    // stops it; the arguments let a test replace the platform or the event call.
    std::shared_ptr<Canon::CanonExecutorWorker> MakeWorker(
        std::shared_ptr<Canon::IEdsdkPlatformInfo> platform = std::make_shared<Canon::EdsdkPlatformInfo>(),
        std::function<std::uint32_t()> edsGetEvent = {}) {
        return std::make_shared<Canon::CanonExecutorWorker>(queue, tracker, executorValidator, lockingFactory,
                                                            lifetime, std::move(platform), runState,
                                                            std::move(edsGetEvent), log.Factory());
    }

    // A null worker means a default one. Call StopExecutor before starting another, since the
    // assignment drops the previous worker without stopping it here.
    void StartExecutor(std::shared_ptr<Canon::CanonExecutorWorker> worker = nullptr) {
        worker_ = worker ? std::move(worker) : MakeWorker();
        worker_->StartAsync(Lumiq::Coord::CancellationToken::None());
    }

    // Cancels the worker's stop token and waits (bounded) for its loop to end.
    void StopExecutor() {
        // Makes a repeated call harmless, so a test may stop the executor itself before the
        // destructor does.
        if (!worker_) {
            return;
        }
        // Kept in a local so that the source outlives the StopAsync call that waits on its token.
        const auto deadline = Lumiq::Coord::CancellationTokenSource::CreateBounded(kBound);
        worker_->StopAsync(deadline.Token());
        worker_.reset();
    }

    // Builds a new list on each call. The source is copied into a string of its own, so lines stay
    // valid after the events are gone.
    std::vector<LoggedLine> Lines() const {
        std::vector<LoggedLine> lines;
        for (const Lumiq::Log::LogEvent& event : log.Sink().Events()) {
            lines.push_back(LoggedLine{event.Level(), std::string(event.SourceContext()),
                                       event.RenderMessage({.literalStrings = true, .json = true})});
        }
        return lines;
    }

    // Keeps the log order and matches the source exactly; see kItemSource and kWorkerSource.
    std::vector<std::string> MessagesFrom(std::string_view sourceContext) const {
        std::vector<std::string> messages;
        for (const LoggedLine& line : Lines()) {
            if (line.sourceContext == sourceContext) {
                messages.push_back(line.message);
            }
        }
        return messages;
    }

    // Matches the entire message, not a part of it, and from any source.
    bool HasMessage(const std::string& message) const {
        const std::vector<std::string> all = log.Messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }

    // Declared first and so destroyed last, after the parts that were given its factory.
    Lumiq::Testing::CapturedLog log;
    std::shared_ptr<Canon::Threading::EdSdkThreadSynchronization> synchronization =
        std::make_shared<Canon::Threading::EdSdkThreadSynchronization>();
    // Must stay below `synchronization`, which its initialiser uses.
    std::shared_ptr<Canon::Threading::LockingStrategyFactory> lockingFactory =
        std::make_shared<Canon::Threading::LockingStrategyFactory>(synchronization);
    // Runs on the system clock, so measured durations are real time.
    std::shared_ptr<Canon::CanonInFlightOperationTracker> tracker =
        std::make_shared<Canon::CanonInFlightOperationTracker>(
            Lumiq::Coord::SystemMonotonicClock::Instance());
    std::shared_ptr<Canon::CanonExecutorThreadValidator> executorValidator =
        std::make_shared<Canon::CanonExecutorThreadValidator>();
    std::shared_ptr<FakeMainLoop> mainLoop = std::make_shared<FakeMainLoop>();
    std::shared_ptr<Canon::EdsdkRunState> runState = std::make_shared<Canon::EdsdkRunState>();
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    std::shared_ptr<Canon::CanonOperationQueue> queue;

  private:
    // Declared last, so it is released before the parts it was built from.
    std::shared_ptr<Canon::CanonExecutorWorker> worker_;
};

// These must equal the source names in the log events: with a wrong one MessagesFrom returns an
// empty list and no error.
inline const std::string kItemSource = "Lumiqhost.Canon.CanonOperationItem";
inline const std::string kWorkerSource = "Lumiqhost.Canon.CanonExecutorWorker";

}  // namespace Lumiqhost::Canon
