#pragma once

#include <memory>

#include "base/host/IHostedService.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"

namespace Lumiqhost::Diagnostics::Repl::DependencyInjection {

// The REPL's part of the host assembly, run mode 4 only, after the diagnostics engine's services (its
// dispatcher, writer and camera state must exist): the REPL output over standard output, the
// catalogue and parser, the dispatch executor, the JSON line reader, the script runner, the meta
// commands, the line router, the banner, and the worker DiagnosticsReplService, which it returns for
// the host assembly to add. `state` is the one ReplState the logging set-up made for the console
// formatter; without one (a set-up that made none) a state is made here from ScriptPath. Main thread,
// before the host is built. Throws std::logic_error when the engine's services are missing.
class HostApplicationBuilderExtensions {
  public:
    static std::shared_ptr<Lumiq::Host::IHostedService> AddDiagnosticsReplInfrastructure(
        const std::shared_ptr<const Diagnostics::DependencyInjection::DiagnosticsServices>& diagnostics,
        std::shared_ptr<ReplState> state);
};

}  // namespace Lumiqhost::Diagnostics::Repl::DependencyInjection
