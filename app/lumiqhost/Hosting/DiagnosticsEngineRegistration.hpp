#pragma once

#include <memory>

#include "app/lumiqhost/Hosting/DiagnosticsModeRegistration.hpp"
#include "app/lumiqhost/Hosting/LumiqServerHostBuilder.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Hosting {

// The diagnostics engine's part of the host assembly. Registration() is what the program hands to the
// start-up; AddDiagnosticsInfrastructure is its registration step, called by the run-mode step in run
// modes 3 and 4 (main thread, before the host is built): the engine's services, the request reader
// over standard input, the engine's camera-event observers and the run mode's worker.
class DiagnosticsEngineRegistration {
  public:
    static DiagnosticsModeRegistration Registration();

    static LumiqServerHostBuilder& AddDiagnosticsInfrastructure(LumiqServerHostBuilder& builder,
                                                                Configuration::RunMode runMode);

    // The host's and the camera layer's members of DiagnosticsServices, taken from the builder's
    // services (the camera operations and the command pipeline must exist).
    static std::shared_ptr<Diagnostics::DependencyInjection::DiagnosticsServices> FromHostServices(
        const LumiqServerServices& services);
};

}  // namespace Lumiqhost::Hosting
