#pragma once

#include <chrono>

#include "base/coord/CancellationToken.hpp"

namespace Lumiq::Host {

// The application's stop request and the signals of its end.
//
// StopApplication only asks: it returns at once, from any thread, any number of times, and never
// runs the stop itself (a worker may call it from its own body). StopRequested is cancelled by the
// first StopApplication, on the caller's thread (a front end that must take no new work once a stop
// was asked for watches it; register nothing slow on it). ApplicationStopping is cancelled when the
// host begins to stop, ApplicationStopped once every hosted worker has been stopped (or the stop
// deadline ran out); their callbacks run on the host's thread.
class IHostApplicationLifetime {
  public:
    virtual ~IHostApplicationLifetime() = default;

    virtual Lumiq::Coord::CancellationToken StopRequested() const = 0;
    virtual Lumiq::Coord::CancellationToken ApplicationStopping() const = 0;
    virtual Lumiq::Coord::CancellationToken ApplicationStopped() const = 0;
    virtual void StopApplication() = 0;

    // Waits at most the timeout for ApplicationStopped; returns whether it came.
    bool WaitForApplicationStopped(std::chrono::nanoseconds timeout) const {
        return ApplicationStopped().WaitFor(timeout);
    }
};

}  // namespace Lumiq::Host
