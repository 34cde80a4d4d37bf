/*
 * Runs the event loop on a worker thread and turns its end into a stop of the application. The
 * processor's loop has no normal return, so control comes back here through an exception.
 */
#include "camera/Canon/Events/CanonEventProcessingWorker.hpp"

#include <exception>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Canon::Events {

CanonEventProcessingWorker::CanonEventProcessingWorker(
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    std::shared_ptr<ICanonEventProcessor> processor, const Lumiq::Log::LoggerFactory& loggerFactory)
    : BackgroundWorker("CanonEventProcessingWorker"),
      applicationLifetime_(std::move(applicationLifetime)),
      processor_(std::move(processor)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void CanonEventProcessingWorker::ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) {
    try {
        processor_->ProcessPendingEventsAsync(stoppingToken);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // The token tells the two cases apart: a cancellation during a requested stop is expected,
        // any other is logged as an error.
        if (stoppingToken.IsCancellationRequested()) {
            logger_.Information("CanonEventProcessingWorker is canceled.");
        } else {
            logger_.Error(std::current_exception(),
                          "Error reading from channel in CanonEventProcessingWorker.");
        }
    } catch (...) {
        logger_.Error(std::current_exception(), "Error reading from channel in CanonEventProcessingWorker.");
    }
    logger_.Debug("CanonEventProcessingWorker is stopping. Stopping the application.");
    // Reached on every path, since both handlers above swallow; after a requested stop it merely
    // asks again.
    applicationLifetime_->StopApplication();
}

}  // namespace Lumiqhost::Canon::Events
