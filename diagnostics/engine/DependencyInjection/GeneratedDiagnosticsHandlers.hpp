#pragma once

#include <memory>
#include <vector>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// The diagnostics methods, one instance each, made over `services` in their registration order (the
// order the dispatcher and the capabilities list receive them). Main thread, during the host assembly.
std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services);

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
