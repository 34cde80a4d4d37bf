#pragma once

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// The diagnostics engine's part of the host assembly that needs no host: its services over the members
// of the host and the camera layer. The composition root fills those members, calls this, then adds the
// request reader, the engine's camera-event observers and the run mode's worker (main thread, before the
// host is built).
class HostApplicationBuilderExtensions {
  public:
    // The engine's services over the host's and camera layer's members already in `diagnostics`: the
    // writer, the active camera, the shared services of the methods, the handlers, the dispatcher and the
    // start-up. Not the request reader, the observers' registration or a worker (the front end's own).
    static void AddDiagnosticsServices(DiagnosticsServices& diagnostics);
};

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
