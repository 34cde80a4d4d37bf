#pragma once

#include "base/coord/CancellationTokenSource.hpp"
#include "base/host/IHostApplicationLifetime.hpp"

namespace Lumiq::Host {

// The lifetime a Host drives. Besides the application's side (IHostApplicationLifetime) it carries
// the host's side: the stop request to wait for and the two notifications, each of which takes effect
// once.
class ApplicationLifetime final : public IHostApplicationLifetime {
  public:
    Lumiq::Coord::CancellationToken ApplicationStopping() const override { return stopping_.Token(); }
    Lumiq::Coord::CancellationToken ApplicationStopped() const override { return stopped_.Token(); }
    void StopApplication() override { stopRequested_.Cancel(); }

    // Cancelled by StopApplication. Register nothing slow on it: it is cancelled on the caller's thread.
    Lumiq::Coord::CancellationToken StopRequested() const override { return stopRequested_.Token(); }
    // Both run the token's callbacks on the calling thread; a callback's exception goes to
    // Lumiq::Coord::CancellationCallbackErrorHandler, never to the caller.
    void NotifyStopping() { stopping_.Cancel(); }
    void NotifyStopped() { stopped_.Cancel(); }

  private:
    Lumiq::Coord::CancellationTokenSource stopRequested_;
    Lumiq::Coord::CancellationTokenSource stopping_;
    Lumiq::Coord::CancellationTokenSource stopped_;
};

}  // namespace Lumiq::Host
