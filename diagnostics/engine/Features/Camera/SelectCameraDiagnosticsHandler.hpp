#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/log/Logger.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/requests/SelectCameraRequest.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "diagnostics/engine/Services/DiagnosticsStateSignalTracker.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {

// "select_camera": makes the camera named by index, else port, else model (first match in list order,
// port and model ignoring ASCII case) the active one. The active camera, when it is the one asked for
// and open, is answered at once; otherwise the previous active camera's session is closed (a failed
// close is only logged) and the chosen one opened, retried on 0x81, 0xC0 and 0xC1 after 200, 500, 1000
// and 2000 ms. Success makes it active and clears the recent state warnings; a failed open leaves no
// camera active. A camera that was removed is refused before anything is closed.
//
// One instance; request thread. The parameters read throws Lumiq::Json::JsonReadException for a member
// of the wrong type (answered by the dispatcher); a cancelled token ends any wait, the retry delays
// included, with OperationCanceledException and leaves the index as it was.
class SelectCameraDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Features.Camera.SelectCameraDiagnosticsHandler";
    static constexpr std::array<std::chrono::milliseconds, 4> kRetryDelays{
        std::chrono::milliseconds(200), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(2000)};

    // Waits the delay or until the token fires (then throws OperationCanceledException).
    using Sleeper = std::function<void(std::chrono::milliseconds, const Lumiq::Coord::CancellationToken&)>;

    struct Collaborators {
        std::shared_ptr<Canon::State::ICanonStateStore> StateStore;
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> Session;
        std::shared_ptr<Canon::ICanonEventHandlers> EventHandlers;
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
        std::shared_ptr<Services::DiagnosticsStateSignalTracker> StateSignalTracker;
        Lumiq::Log::Logger Logger;
        Sleeper Sleep;
    };

    explicit SelectCameraDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit SelectCameraDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return "select_camera"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Camera"; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override;
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

    // Parameters that are absent or not an object read as a request naming nothing.
    static Contracts::Requests::SelectCameraRequest DeserializeParameters(
        const std::optional<Contracts::Json::RawJson>& parameters);
    // The position of the camera the request names in `cameras`, or -1.
    static std::int32_t ResolveCamera(const Contracts::Requests::SelectCameraRequest& request,
                                      const Canon::State::CameraList::ItemList& cameras);
    // The last open's result, after at most four retries.
    Canon::CanonOperationResult<> OpenCameraWithRetryAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) const;

  private:
    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Camera
