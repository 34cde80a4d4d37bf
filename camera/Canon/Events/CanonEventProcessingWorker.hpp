#pragma once

#include <memory>

#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/ICanonEventProcessor.hpp"

namespace Lumiqhost::Canon::Events {

// The hosted worker that runs the event processing on its own thread for the life of the process.
// However the loop ends (the stop token, or a failure reading the queue, both logged), the worker asks
// the application to stop: losing event processing ends the process. The body never throws.
class CanonEventProcessingWorker final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.CanonEventProcessingWorker";

    CanonEventProcessingWorker(std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                               std::shared_ptr<ICanonEventProcessor> processor,
                               const Lumiq::Log::LoggerFactory& loggerFactory);

  protected:
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::shared_ptr<ICanonEventProcessor> processor_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Events
