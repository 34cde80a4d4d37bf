#pragma once

#include <functional>

#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"
#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Hosting {

class LumiqServerHostBuilder;

// What the diagnostics engine hands to the host assembly, so the server does not depend on the engine:
// the console formatter of the diagnostics run modes (used by the logging set-up) and the registration
// of the engine's services and worker (called by the run-mode step in run modes 3 and 4 only, after the
// camera operations and the command pipeline exist and before the camera workers are added). Either
// may be empty: the modes then run without the engine's console form or services.
struct DiagnosticsModeRegistration {
    Logging::DiagnosticsConsoleFormatterFactory ConsoleFormatter;
    std::function<void(LumiqServerHostBuilder& builder, Configuration::RunMode runMode)>
        AddDiagnosticsInfrastructure;
};

}  // namespace Lumiqhost::Hosting
