#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/host/IHostedService.hpp"
#include "base/log/Logger.hpp"

namespace Lumiq::Host {

// Runs the application's hosted workers.
//
// StartAsync starts them in registration order. StopAsync (on a stop request, from RunAsync) cancels
// ApplicationStopping, stops the started workers one after another in reverse order, all within one
// deadline (stopTimeout), then cancels ApplicationStopped. A worker still running at the deadline is
// left behind (its thread ends with the process), logged at Warning, and marks the run as failed
// (ProcessFailureMark). Stopped is fired on every path: also when a start
// fails, in which case the workers already started are stopped and the start's failure is rethrown.
//
// A BackgroundWorker whose body ends with an exception, other than a cancellation once the
// application is stopping, is logged at Error and makes the host stop the application.
//
// Register workers before StartAsync. StartAsync, StopAsync and RunAsync run on the caller's
// thread; the lifetime may be used from any thread.
class Host {
  public:
    Host(std::shared_ptr<ApplicationLifetime> lifetime, Lumiq::Log::Logger logger,
         std::chrono::nanoseconds stopTimeout);

    void AddHostedService(std::shared_ptr<IHostedService> service);

    const std::shared_ptr<ApplicationLifetime>& Lifetime() const { return lifetime_; }

    void StartAsync(const Lumiq::Coord::CancellationToken& token);
    // Blocks until the application's stop is requested; a cancelled token requests it.
    void WaitForShutdownAsync(const Lumiq::Coord::CancellationToken& token);
    // Idempotent: a later call returns once the first has finished.
    void StopAsync(const Lumiq::Coord::CancellationToken& token);
    // StartAsync, WaitForShutdownAsync, StopAsync. A failed start is rethrown after the stop.
    void RunAsync(const Lumiq::Coord::CancellationToken& token);

  private:
    void OnWorkerFault(const std::string& workerName, std::exception_ptr failure);

    const std::shared_ptr<ApplicationLifetime> lifetime_;
    const Lumiq::Log::Logger logger_;
    const std::chrono::nanoseconds stopTimeout_;
    std::vector<std::shared_ptr<IHostedService>> services_;
    std::mutex stateMutex_;
    std::size_t startedCount_ = 0;
    std::mutex stopMutex_;
    bool stopped_ = false;
};

}  // namespace Lumiq::Host
