#pragma once

#include <string>

#include "base/coord/CancellationToken.hpp"

namespace Lumiq::Host {

// A long-lived part of the application that the Host starts (in registration order) and stops (in
// reverse order). StartAsync should return promptly: long work belongs on a thread of the service's
// own (see BackgroundWorker). StopAsync ends the service; its token is the host's stop deadline, and
// once it fires the service must return at once (OperationCanceledException), leaving whatever is
// still running to the process's exit.
class IHostedService {
  public:
    virtual ~IHostedService() = default;

    // The name the host's log lines use.
    virtual std::string Name() const = 0;
    virtual void StartAsync(const Lumiq::Coord::CancellationToken& token) = 0;
    virtual void StopAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiq::Host
