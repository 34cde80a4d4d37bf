#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"

#include "diagnostics/engine/Features/Identity/GetCameraIdentityDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services) {
    std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
    // 1. list_cameras
    // 2. probe_camera
    // 3. select_camera
    // 4. get_camera_health
    // 5. get_camera_identity
    handlers.push_back(std::make_shared<Features::Identity::GetCameraIdentityDiagnosticsHandler>(services));
    // 6. get_build_info
    // 7. get_capabilities
    // 8. ping
    // 9. shutdown
    // 10. run_speed_test
    // 11. download_file
    // 12. get_storage_info
    return handlers;
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
