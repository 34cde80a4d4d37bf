#pragma once

#include <memory>
#include <vector>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// The twelve diagnostics methods, one handler each, made over `services` in the order of the method
// table (list_cameras, probe_camera, select_camera, get_camera_health, get_camera_identity,
// get_build_info, get_capabilities, ping, shutdown, run_speed_test, download_file, get_storage_info).
// That order is the dispatcher's registration order; the capabilities list and the REPL catalogue sort
// by their own rules. A handler's constructor throws std::invalid_argument when a service it needs is
// missing. Main thread, at registration.
std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services);

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
