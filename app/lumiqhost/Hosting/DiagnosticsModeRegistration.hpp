#pragma once

#include <functional>

#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"
#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Hosting {

class LumiqServerHostBuilder;

// The diagnostics engine's part of the host assembly, handed in by the program
// (DiagnosticsEngineRegistration::Registration()) so that an assembly can also be made without it: the
// console formatter of the diagnostics run modes (used by the logging set-up) and the registration
// of the engine's services and worker (called by the run-mode step in run modes 3 and 4 only, after the
// camera operations and the command pipeline exist and before the camera workers are added). Either
// may be empty: the modes then run without the engine's console form or services.
struct DiagnosticsModeRegistration {
    Logging::DiagnosticsConsoleFormatterFactory ConsoleFormatter;
    std::function<void(LumiqServerHostBuilder& builder, Configuration::RunMode runMode)>
        AddDiagnosticsInfrastructure;
};

}  // namespace Lumiqhost::Hosting
