/*
 * Builds one linked source from the worker's token and the host's stop request, so that a front
 * end has a single token to wait on.
 */
#include "diagnostics/engine/Services/FrontEndStopping.hpp"

namespace Lumiqhost::Diagnostics::Services {

Lumiq::Coord::CancellationTokenSource FrontEndStopping::Link(
    const Lumiq::Coord::CancellationToken& workerToken,
    const Lumiq::Host::IHostApplicationLifetime& lifetime) {
    return Lumiq::Coord::CancellationTokenSource::CreateLinkedTokenSource(workerToken,
                                                                          lifetime.StopRequested());
}

}  // namespace Lumiqhost::Diagnostics::Services
