#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"

#include "diagnostics/engine/Features/Meta/GetBuildInfoDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/GetCapabilitiesDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/PingDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/ShutdownDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services) {
    std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
    // 1. list_cameras
    // 2. probe_camera
    // 3. select_camera
    // 4. get_camera_health
    // 5. get_camera_identity
    // 6. get_build_info
    handlers.push_back(std::make_shared<Features::Meta::GetBuildInfoDiagnosticsHandler>(services));
    // 7. get_capabilities
    handlers.push_back(std::make_shared<Features::Meta::GetCapabilitiesDiagnosticsHandler>(services));
    // 8. ping
    handlers.push_back(std::make_shared<Features::Meta::PingDiagnosticsHandler>(services));
    // 9. shutdown
    handlers.push_back(std::make_shared<Features::Meta::ShutdownDiagnosticsHandler>(services));
    // 10. run_speed_test
    // 11. download_file
    // 12. get_storage_info
    return handlers;
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
