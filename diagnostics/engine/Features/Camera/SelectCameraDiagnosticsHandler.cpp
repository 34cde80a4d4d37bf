/*
 * Switches the active camera in a fixed sequence: read the parameters, resolve them to a position
 * in the stored list, end the previous session, open the new one, then record the position.
 * ResolveCamera and DeserializeParameters are pure helpers, while OpenCameraWithRetryAsync talks
 * to the session operation. The active index in DiagnosticsCameraState is what the other camera
 * handlers read, so it is written only once the outcome of the open is known. Each early exit
 * writes its own answer and returns.
 */
#include "diagnostics/engine/Features/Camera/SelectCameraDiagnosticsHandler.hpp"

#include <string>
#include <utility>

#include "base/coord/Sleep.hpp"
#include "base/text/AsciiCase.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/results/camera/SelectCameraResult.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::Camera {

using Canon::State::CameraListItem;
using Contracts::Requests::SelectCameraRequest;
using Lumiq::Coord::CancellationToken;

namespace {

constexpr const char* kSelectFailed = "camera_select_failed";

// Decides which failures of an open are worth another attempt; OpenCameraWithRetryAsync returns
// any other error at once, without a delay.
bool IsRetriedOpenError(std::uint32_t error) {
    return error == EDS_ERR_DEVICE_BUSY || error == EDS_ERR_COMM_PORT_IS_IN_USE ||
           error == EDS_ERR_COMM_DISCONNECTED;
}

// The first camera whose text (absent counts as "") equals `wanted` ignoring ASCII case, or -1.
template <class Text>
std::int32_t FirstMatch(const Canon::State::CameraList::ItemList& cameras, const std::string& wanted,
                        Text text) {
    // ResolveCamera passes only non-empty texts as `wanted`, so a camera without a port or
    // description, compared as "", cannot match.
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (Lumiq::Text::EqualsIgnoreCaseAscii(text(*cameras[i]).value_or(std::string()), wanted)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace

// The braces fill Collaborators by position, so their order must follow the field order in the
// header. The wait is handed over as a function, which lets a user of the other constructor supply
// its own.
SelectCameraDiagnosticsHandler::SelectCameraDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : SelectCameraDiagnosticsHandler(Collaborators{
          services.Camera.StateStore, services.Camera.SessionOperation, services.Camera.EventHandlers,
          services.CameraState, services.StateSignalTracker, services.Loggers->CreateLogger(kSourceContext),
          [](std::chrono::milliseconds delay, const CancellationToken& token) {
              Lumiq::Coord::Sleep(delay, token);
          }}) {}

SelectCameraDiagnosticsHandler::SelectCameraDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

std::optional<Contracts::Json::OrderedMap<std::string>> SelectCameraDiagnosticsHandler::ParameterSchema()
    const {
    return Contracts::Json::OrderedMap<std::string>{
        {"index", "int?"}, {"port", "string?"}, {"model", "string?"}};
}

SelectCameraRequest SelectCameraDiagnosticsHandler::DeserializeParameters(
    const std::optional<Contracts::Json::RawJson>& parameters) {
    // The empty request built here names no camera, so ResolveCamera turns it into -1 and the
    // caller hears "invalid_parameters", provided a camera list exists.
    if (!parameters || !parameters->Value().IsObject()) {
        return SelectCameraRequest();
    }
    return Contracts::Json::DiagnosticsJsonContext::Default().Deserialize<SelectCameraRequest>(
        parameters->Value());
}

std::int32_t SelectCameraDiagnosticsHandler::ResolveCamera(
    const SelectCameraRequest& request, const Canon::State::CameraList::ItemList& cameras) {
    // A given index settles the matter, even when it is out of range: index 5 with 2 cameras
    // yields -1 and a port or model sent along is not tried. The sign is tested before the cast,
    // because a negative value would become a huge size_t.
    if (request.Index()) {
        const std::int32_t index = *request.Index();
        return index >= 0 && static_cast<std::size_t>(index) < cameras.size() ? index : -1;
    }
    // An empty port counts as not given and falls through to the model. A non-empty port that
    // matches nothing yields -1 without trying the model.
    if (request.Port() && !request.Port()->empty()) {
        return FirstMatch(cameras, *request.Port(), [](const CameraListItem& c) { return c.CameraPort(); });
    }
    if (request.Model() && !request.Model()->empty()) {
        return FirstMatch(cameras, *request.Model(),
                          [](const CameraListItem& c) { return c.CameraDescription(); });
    }
    return -1;
}

Canon::CanonOperationResult<> SelectCameraDiagnosticsHandler::OpenCameraWithRetryAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) const {
    auto result = c_.Session->OpenCameraAsync(c_.EventHandlers, camera, token);
    // The first open happens before the loop, so the four delays allow five opens and at most 3700
    // ms of waiting (200 + 500 + 1000 + 2000). The result is tested at the top of each round,
    // which means the fifth one is returned whatever it is.
    for (std::size_t retry = 0; retry < kRetryDelays.size(); ++retry) {
        if (result.IsSuccess() || !IsRetriedOpenError(result.EdsError())) {
            break;
        }
        const auto delay = kRetryDelays[retry];
        c_.Logger.Warning("OpenCameraAsync retry {Attempt} after {Delay}ms, error=0x{Err:X8}",
                          static_cast<std::int32_t>(retry + 1), static_cast<std::int64_t>(delay.count()),
                          result.EdsError());
        // Throws when the token fires, which leaves the loop and ExecuteAsync without another
        // open.
        c_.Sleep(delay, token);
        result = c_.Session->OpenCameraAsync(c_.EventHandlers, camera, token);
    }
    return result;
}

void SelectCameraDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                  Protocol::IDiagnosticsResponseWriter& writer,
                                                  const CancellationToken& token) {
    const std::string id = request.Id().value_or(std::string());
    // Parsed before the list is looked at, so a member of the wrong type throws even when no
    // cameras are known.
    const SelectCameraRequest wanted = DeserializeParameters(request.Parameters());
    const auto list = c_.StateStore->GetCameraList();
    if (!list) {
        writer.WriteErrorAsync(id, kSelectFailed, "No cameras available. Call list_cameras first.");
        return;
    }
    const auto cameras = list->Items();
    const std::int32_t position = ResolveCamera(wanted, *cameras);
    if (position < 0) {
        writer.WriteErrorAsync(id, "invalid_parameters",
                               "No camera matched the given index, port, or model.");
        return;
    }
    const auto& target = (*cameras)[static_cast<std::size_t>(position)];
    // Shared by the two successful exits, so that an already open camera and a newly opened one
    // are answered in the same form.
    auto answer = [&] {
        writer.WriteResponseAsync(
            id, std::make_shared<Contracts::Results::Camera::SelectCameraResult>(
                    position, Services::ActiveCameraRequirement::ToCameraInfo(position, *target)));
    };
    const auto active = c_.CameraState->GetActiveCamera();
    // The position alone is not enough: the pointers are compared too, so that an index which now
    // refers to a different list item does not pass for the open camera.
    if (position == c_.CameraState->ActiveCameraIndex() && active == target &&
        target->CameraState() == CameraListItem::CameraStateType::Opened) {
        answer();
        return;
    }
    if (target->Invalidated()) {
        writer.WriteErrorAsync(
            id, kSelectFailed,
            "Failed to open camera session: the camera was removed; call list_cameras first.");
        return;
    }
    // When the target is already the active camera but not open, nothing is closed and the code
    // goes straight to the open.
    if (active && active != target) {
        c_.Logger.Information("Closing existing camera session at index {Index}",
                              c_.CameraState->ActiveCameraIndex());
        const auto closed = c_.Session->CloseCameraAsync(active, token);
        if (closed.IsFailure()) {
            c_.Logger.Warning("Failed to close previous camera session: {Message}", closed.Message());
        }
    }
    const auto opened = OpenCameraWithRetryAsync(target, token);
    if (opened.IsFailure()) {
        // The previous session has been given up by now, so keeping its index would present a
        // camera that was just closed as the active one.
        c_.CameraState->SetActiveCameraIndex(-1);
        writer.WriteErrorAsync(id, kSelectFailed, "Failed to open camera session: " + opened.Message());
        return;
    }
    c_.CameraState->SetActiveCameraIndex(position);
    // The health handler reports warnings from this same tracker; without the clear, those of the
    // previous camera would be shown for the new one. The early answer for an already open camera
    // skips this and keeps them.
    c_.StateSignalTracker->Clear();
    answer();
}

}  // namespace Lumiqhost::Diagnostics::Features::Camera
