#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"

#include "diagnostics/engine/Features/Camera/ListCamerasDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/ProbeCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/SelectCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Health/GetCameraHealthDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Storage/DownloadFileDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Storage/GetStorageInfoDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

std::vector<std::shared_ptr<IDiagnosticsHandler>> AddGeneratedDiagnosticsHandlers(
    const DiagnosticsServices& services) {
    return {
        std::make_shared<Features::Camera::ListCamerasDiagnosticsHandler>(services),
        std::make_shared<Features::Camera::ProbeCameraDiagnosticsHandler>(services),
        std::make_shared<Features::Camera::SelectCameraDiagnosticsHandler>(services),
        std::make_shared<Features::Health::GetCameraHealthDiagnosticsHandler>(services),
        std::make_shared<Features::Storage::DownloadFileDiagnosticsHandler>(services),
        std::make_shared<Features::Storage::GetStorageInfoDiagnosticsHandler>(services),
    };
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
