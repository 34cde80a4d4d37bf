/*
 * Runs the download processor's loop once on the worker's thread and turns each way it can end
 * into a request to stop the application, after logging a cancellation or an error.
 */
#include "camera/Canon/Events/Download/CanonDownloadWorker.hpp"

#include <exception>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Canon::Events::Download {

CanonDownloadWorker::CanonDownloadWorker(
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    std::shared_ptr<ICanonDownloadProcessor> processor, const Lumiq::Log::LoggerFactory& loggerFactory)
    : BackgroundWorker("CanonDownloadWorker"),
      applicationLifetime_(std::move(applicationLifetime)),
      processor_(std::move(processor)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void CanonDownloadWorker::ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) {
    try {
        // Blocks for as long as the loop runs; once it ends, it is not started again.
        processor_->ProcessDownloadsAsync(stoppingToken);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        logger_.Information("Canon download processing cancelled");
    } catch (...) {
        // The catch-all has no exception object, so current_exception supplies it to the log.
        logger_.Error(std::current_exception(), "An error occurred while processing downloads");
    }
    logger_.Debug("Canon download worker is stopping. Stopping application");
    // Reached after a plain return as well, because neither handler rethrows.
    applicationLifetime_->StopApplication();
}

}  // namespace Lumiqhost::Canon::Events::Download
