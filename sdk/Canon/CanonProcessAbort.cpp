#include "sdk/Canon/CanonProcessAbort.hpp"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include "sdk/Canon/LogSafely.hpp"

namespace Lumiqhost::Canon {

CanonProcessAbort::CanonProcessAbort(
    std::shared_ptr<IProcessTerminator> terminator,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : terminator_(std::move(terminator)),
      applicationLifetime_(std::move(applicationLifetime)),
      configuration_(std::move(configuration)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void CanonProcessAbort::Abort(const std::string& reason) {
    try {
        WaitForCleanStop();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        LogSafely(
            [&] { logger_.Warning(failure, "Could not wait for a clean stop. Aborting the process now."); });
    }
    terminator_->Terminate(reason);
    std::abort();  // a terminator that returned: the process still must not go on
}

void CanonProcessAbort::WaitForCleanStop() {
    const std::int32_t graceSeconds = configuration_->EdsdkWatchdogAbortGraceSeconds();
    if (graceSeconds <= 0) {
        return;
    }
    const double grace = graceSeconds;
    LogSafely([&] {
        logger_.Warning("Requesting application shutdown before aborting, waiting up to {GraceSeconds}s.",
                        grace);
    });
    applicationLifetime_->StopApplication();
    if (applicationLifetime_->WaitForApplicationStopped(std::chrono::seconds(graceSeconds))) {
        LogSafely([&] { logger_.Warning("Application stopped cleanly. Aborting the process now."); });
    } else {
        LogSafely([&] {
            logger_.Warning("Application did not stop within {GraceSeconds}s. Aborting the process now.",
                            grace);
        });
    }
}

}  // namespace Lumiqhost::Canon
