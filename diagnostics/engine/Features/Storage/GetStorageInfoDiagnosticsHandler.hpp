#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::Features::Storage {

// "get_storage_info": the active camera's volumes, listed afresh, in the camera's order: every volume
// the camera reported (also those that cannot be used), or only those named like the optional
// "volumeName" filter (ignoring ASCII case), each with its position in the full list. Sizes that do not
// fit a signed 64-bit number are reported as its largest value. Errors: "camera_not_connected",
// "internal_error" for a failed listing.
//
// One instance; request thread. A cancelled token ends the listing with OperationCanceledException.
class GetStorageInfoDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    struct Collaborators {
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
        std::shared_ptr<Canon::Operations::ICanonVolumeOperation> Volumes;
    };

    explicit GetStorageInfoDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit GetStorageInfoDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return "get_storage_info"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Storage"; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override;
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

    // `bytes` as a signed 64-bit number, 9223372036854775807 when it does not fit.
    static std::int64_t ClampToInt64(std::uint64_t bytes) noexcept;

  private:
    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Storage
