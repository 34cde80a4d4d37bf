/*
 * Ties the SDK shutdown to the stop of the host process. The stop step runs the sequence under a
 * time limit, turns whatever happened into a short outcome text for the log, and then asks the
 * main loop to stop. Failures of the sequence are absorbed on the way, so they do not hold up the
 * release of the main loop.
 */
#include "camera/Canon/CanonSdkShutdownService.hpp"

#include <exception>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Canon {

CanonSdkShutdownService::CanonSdkShutdownService(
    std::shared_ptr<ICanonSdkShutdownSequence> sequence,
    std::shared_ptr<Infrastructure::MainLoop::IMainLoop> mainLoop,
    std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : sequence_(std::move(sequence)),
      mainLoop_(std::move(mainLoop)),
      configuration_(std::move(configuration)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

// Reads the configuration on every call, so the value in force is the one at the moment of the
// stop.
std::chrono::seconds CanonSdkShutdownService::ShutdownTimeout() const noexcept {
    return std::chrono::seconds(configuration_->SdkShutdownTimeoutSeconds());
}

// Nothing to start: the service does its work in the stop step.
void CanonSdkShutdownService::StartAsync(const Lumiq::Coord::CancellationToken&) {}

void CanonSdkShutdownService::StopAsync(const Lumiq::Coord::CancellationToken& token) {
    const auto started = std::chrono::steady_clock::now();
    logger_.Information("Stopping: running EDSDK shutdown before releasing the main loop.");
    std::string outcome = "completed";
    try {
        outcome = RunSequenceWithLimit(token);
    } catch (...) {
        outcome = "threw";
        logger_.Error(std::current_exception(),
                      "EDSDK shutdown sequence failed. Continuing with process shutdown.");
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    logger_.Information("EDSDK shutdown {Outcome} after {ElapsedMs}ms. Releasing the main loop.", outcome,
                        static_cast<std::int64_t>(elapsedMs));
    // Stands outside the try block so that a sequence that threw still leads to the release. It
    // comes last because the SDK shutdown needs the main loop running.
    mainLoop_->RequestStop();
}

std::string CanonSdkShutdownService::RunSequenceWithLimit(const Lumiq::Coord::CancellationToken& token) {
    const std::chrono::seconds timeout = ShutdownTimeout();
    // A negative setting takes this path too, although the log line names 0.
    if (timeout <= std::chrono::seconds::zero()) {
        logger_.Information("EDSDK shutdown sequence is disabled (SdkShutdownTimeoutSeconds=0).");
        return "skipped (disabled)";
    }
    // Fires on whichever comes first: with a limit of 10 s and a host token cancelled after 4 s,
    // the sequence is cancelled at 4 s.
    const Lumiq::Coord::CancellationTokenSource limited =
        Lumiq::Coord::CancellationTokenSource::CreateBounded(timeout, {token});
    logger_.Information("Running EDSDK shutdown sequence (timeout {TimeoutSeconds}s)...",
                        std::chrono::duration<double>(timeout).count());
    try {
        const CanonOperationResult<> result =
            sequence_->TerminateAsync(CanonSdkShutdownTrigger::HostShutdown, limited.Token());
        if (result.IsFailure()) {
            logger_.Warning("EDSDK shutdown sequence reported a failure: {Message}", result.Message());
            // A failure returned after the limit fired is reported as a time-out, whatever its
            // message says; the same failure before the limit is "failed".
            return limited.IsCancellationRequested() ? "timed out" : "failed";
        }
        return "completed";
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // A cancellation that this source did not cause is no time-out; it goes on to StopAsync,
        // which reports it as "threw".
        if (!limited.IsCancellationRequested()) {
            throw;
        }
        // The limit (or the host's deadline) ended a wait: a time-out, though still reported as an error.
        logger_.Error(std::current_exception(),
                      "EDSDK shutdown sequence failed. Continuing with process shutdown.");
        return "timed out";
    }
}

}  // namespace Lumiqhost::Canon
