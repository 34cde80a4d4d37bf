#pragma once

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "base/host/IHostApplicationLifetime.hpp"

namespace Lumiqhost::Diagnostics::Services {

// What ends the input of a diagnostics front end (run modes 3 and 4): the worker's own stop token or the
// host's stop request, whichever comes first. The host stops its workers only after the SDK shutdown, so
// a front end that waited for its worker token alone would go on reading and dispatching while the SDK
// shuts down. The returned source must outlive every wait on its token. Any thread; throws only
// std::bad_alloc.
class FrontEndStopping {
  public:
    static Lumiq::Coord::CancellationTokenSource Link(const Lumiq::Coord::CancellationToken& workerToken,
                                                      const Lumiq::Host::IHostApplicationLifetime& lifetime);
};

}  // namespace Lumiqhost::Diagnostics::Services
