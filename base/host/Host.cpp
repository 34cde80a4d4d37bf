/*
 * Starts hosted services in the order they were added and stops the started ones in reverse.
 * RunAsync chains start, wait and stop; the request to stop arrives through the lifetime, which a
 * failed worker also uses. stateMutex_ guards the service list and the started count, while
 * stopMutex_ is held for a whole stop, so a second caller waits and then finds it done.
 */
#include "base/host/Host.hpp"

#include <stdexcept>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/host/BackgroundWorker.hpp"
#include "base/host/ProcessFailureMark.hpp"

namespace Lumiq::Host {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;

Host::Host(std::shared_ptr<ApplicationLifetime> lifetime, Lumiq::Log::Logger logger,
           std::chrono::nanoseconds stopTimeout)
    : lifetime_(std::move(lifetime)), logger_(std::move(logger)), stopTimeout_(stopTimeout) {
    if (!lifetime_) {
        throw std::invalid_argument("A host needs a lifetime");
    }
}

void Host::AddHostedService(std::shared_ptr<IHostedService> service) {
    if (!service) {
        throw std::invalid_argument("A hosted service must not be null");
    }
    // The worker wants its handler set before StartAsync, so it is installed as the service is
    // added.
    if (auto* worker = dynamic_cast<BackgroundWorker*>(service.get())) {
        // The handler holds copies only: a worker that outlives the host can still report.
        worker->SetFaultHandler([lifetime = lifetime_, logger = logger_](const std::string& workerName,
                                                                         std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const OperationCanceledException&) {
                // A cancellation is a normal end only once stopping has begun; before that it is
                // handled as a failure, like any other exception.
                if (lifetime->ApplicationStopping().IsCancellationRequested()) {
                    return;
                }
            } catch (...) {
            }
            logger.Error(failure, "Hosted worker {WorkerName} failed. Stopping the application.", workerName);
            ProcessFailureMark::Set();
            lifetime->StopApplication();
        });
    }
    std::lock_guard lock(stateMutex_);
    services_.push_back(std::move(service));
}

void Host::StartAsync(const CancellationToken& token) {
    std::vector<std::shared_ptr<IHostedService>> services;
    {
        std::lock_guard lock(stateMutex_);
        // Works on a copy so that the mutex is not held while a service's own start code runs.
        services = services_;
    }
    try {
        for (const auto& service : services) {
            token.ThrowIfCancellationRequested();
            service->StartAsync(token);
            std::lock_guard lock(stateMutex_);
            // Counted only after the service's start returned. If the third of four throws, the
            // count is 2, and the stop covers the second and then the first.
            ++startedCount_;
        }
    } catch (...) {
        lifetime_->StopApplication();
        // The caller's token may be the very thing that ended the start, and passing it on would
        // leave the services no time to stop. stopTimeout_ still limits the stop.
        StopAsync(CancellationToken::None());
        throw;
    }
}

void Host::WaitForShutdownAsync(const CancellationToken& token) {
    auto either = CancellationTokenSource::CreateLinkedTokenSource(lifetime_->StopRequested(), token);
    either.Token().WaitFor(std::chrono::nanoseconds::max());
    // When the caller's token ended the wait, this makes it a stop request that everyone watching
    // the lifetime can see.
    lifetime_->StopApplication();
}

void Host::StopAsync(const CancellationToken& token) {
    std::lock_guard stopLock(stopMutex_);
    if (stopped_) {
        return;
    }
    stopped_ = true;
    std::vector<std::shared_ptr<IHostedService>> started;
    {
        std::lock_guard lock(stateMutex_);
        started.assign(services_.begin(), services_.begin() + static_cast<std::ptrdiff_t>(startedCount_));
    }
    // One deadline is shared by all services: with a timeout of 30 seconds, a service that takes
    // 20 leaves 10 for the rest.
    auto deadline = CancellationTokenSource::CreateBounded(stopTimeout_, {token});
    // Comes before the first service is stopped, so that the fault handler takes the cancellations
    // that follow as normal ends.
    lifetime_->NotifyStopping();
    for (auto service = started.rbegin(); service != started.rend(); ++service) {
        // Caught for each service separately, so that one that fails or overruns does not keep the
        // others from being stopped.
        try {
            (*service)->StopAsync(deadline.Token());
        } catch (const OperationCanceledException&) {
            logger_.Warning(
                "Hosted worker {WorkerName} did not stop within the stop deadline of {TimeoutMs}ms.",
                (*service)->Name(),
                std::chrono::duration_cast<std::chrono::milliseconds>(stopTimeout_).count());
            // Something hangs that should have ended: the run did not end in order.
            ProcessFailureMark::Set();
        } catch (...) {
            logger_.Error(std::current_exception(), "Hosted worker {WorkerName} failed to stop.",
                          (*service)->Name());
        }
    }
    lifetime_->NotifyStopped();
}

void Host::RunAsync(const CancellationToken& token) {
    StartAsync(token);
    WaitForShutdownAsync(token);
    // The token may already be cancelled, having ended the wait, so the stop runs without it.
    StopAsync(CancellationToken::None());
}

}  // namespace Lumiq::Host
