#pragma once

#include <memory>

#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadProcessor.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The hosted worker that runs the download loop on its own thread for the life of the process. However
// the loop ends (the stop token, or a failure, both logged), the worker asks the application to stop:
// without downloads the process does not go on. The body never throws.
class CanonDownloadWorker final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.Download.CanonDownloadWorker";

    CanonDownloadWorker(std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                        std::shared_ptr<ICanonDownloadProcessor> processor,
                        const Lumiq::Log::LoggerFactory& loggerFactory);

  protected:
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::shared_ptr<ICanonDownloadProcessor> processor_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Events::Download
