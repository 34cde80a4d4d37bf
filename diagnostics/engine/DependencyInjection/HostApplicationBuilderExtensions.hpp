#pragma once

#include <memory>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "app/lumiqhost/Hosting/DiagnosticsModeRegistration.hpp"
#include "app/lumiqhost/Hosting/LumiqServerHostBuilder.hpp"
#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// The diagnostics engine's part of the host assembly. Registration() is what the program hands to the
// server's start-up; AddDiagnosticsInfrastructure is its registration step, called by the run-mode step
// in run modes 3 and 4 (main thread, before the host is built).
class HostApplicationBuilderExtensions {
  public:
    static Hosting::DiagnosticsModeRegistration Registration();

    static Hosting::LumiqServerHostBuilder& AddDiagnosticsInfrastructure(
        Hosting::LumiqServerHostBuilder& builder, Configuration::RunMode runMode);

    // The engine's services over the host's and camera layer's members already in `diagnostics`: the
    // writer, the active camera, the shared services of the methods, the handlers, the dispatcher and the
    // start-up. Not the request reader, the observers' registration or a worker (the front end's own).
    static void AddDiagnosticsServices(DiagnosticsServices& diagnostics);

    // The host's and the camera layer's members of DiagnosticsServices, taken from the builder's
    // services (the camera operations and the command pipeline must exist).
    static std::shared_ptr<DiagnosticsServices> FromHostServices(
        const Hosting::LumiqServerServices& services);
};

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
