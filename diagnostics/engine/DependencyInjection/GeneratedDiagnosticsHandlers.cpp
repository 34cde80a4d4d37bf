/*
 * Builds one handler object per diagnostics method and returns them as a single list. Each
 * constructor gets the same `services`, so the members it needs must be filled before the call.
 * AddDiagnosticsServices therefore calls this after it has made the shared services, and before
 * the dispatcher and the start-up, which are both built from the returned list. The command
 * descriptor handle exists by then, but it is given the handlers only after this returns.
 */
#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"

#include "diagnostics/engine/Features/Camera/ListCamerasDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/ProbeCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/SelectCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Health/GetCameraHealthDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Identity/GetCameraIdentityDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/GetBuildInfoDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/GetCapabilitiesDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/PingDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Meta/ShutdownDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/SpeedTest/RunSpeedTestDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Storage/DownloadFileDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Storage/GetStorageInfoDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// A further method needs its include above, an entry here and a method name that no other handler
// returns, since the dispatcher refuses duplicates. The position in the list has no effect on
// lookup, which goes by name.
std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services) {
    // Holds the handlers while the rest are being made: when a constructor throws, the list's
    // references to the earlier ones are dropped and the caller gets no partial list.
    std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
    // 1. list_cameras
    handlers.push_back(std::make_shared<Features::Camera::ListCamerasDiagnosticsHandler>(services));
    // 2. probe_camera
    handlers.push_back(std::make_shared<Features::Camera::ProbeCameraDiagnosticsHandler>(services));
    // 3. select_camera
    handlers.push_back(std::make_shared<Features::Camera::SelectCameraDiagnosticsHandler>(services));
    // 4. get_camera_health
    handlers.push_back(std::make_shared<Features::Health::GetCameraHealthDiagnosticsHandler>(services));
    // 5. get_camera_identity
    handlers.push_back(std::make_shared<Features::Identity::GetCameraIdentityDiagnosticsHandler>(services));
    // 6. get_build_info
    handlers.push_back(std::make_shared<Features::Meta::GetBuildInfoDiagnosticsHandler>(services));
    // 7. get_capabilities
    handlers.push_back(std::make_shared<Features::Meta::GetCapabilitiesDiagnosticsHandler>(services));
    // 8. ping
    handlers.push_back(std::make_shared<Features::Meta::PingDiagnosticsHandler>(services));
    // 9. shutdown
    handlers.push_back(std::make_shared<Features::Meta::ShutdownDiagnosticsHandler>(services));
    // 10. run_speed_test
    handlers.push_back(std::make_shared<Features::SpeedTest::RunSpeedTestDiagnosticsHandler>(services));
    // 11. download_file
    handlers.push_back(std::make_shared<Features::Storage::DownloadFileDiagnosticsHandler>(services));
    // 12. get_storage_info
    handlers.push_back(std::make_shared<Features::Storage::GetStorageInfoDiagnosticsHandler>(services));
    return handlers;
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
