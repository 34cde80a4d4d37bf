/*
 * Answers with the camera list and the active index, rescanning first only when no camera is
 * known. The answer is read from the camera state after any new list has been stored, so it shows
 * the result of the rescan.
 */
#include "diagnostics/engine/Features/Camera/ListCamerasDiagnosticsHandler.hpp"

#include <utility>

#include "camera/Canon/State/CameraList.hpp"
#include "diagnostics/contract/results/camera/ListCamerasResult.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {

ListCamerasDiagnosticsHandler::ListCamerasDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : ListCamerasDiagnosticsHandler(
          Collaborators{services.Camera.StateStore, services.Camera.RescanOperation, services.CameraState}) {}

ListCamerasDiagnosticsHandler::ListCamerasDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

void ListCamerasDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                 Protocol::IDiagnosticsResponseWriter& writer,
                                                 const Lumiq::Coord::CancellationToken& token) {
    const auto previous = c_.StateStore->GetCameraList();
    // With two cameras known the answer comes straight from the stored state; with no list or a
    // count of 0 the bus is scanned again.
    if (!previous || c_.CameraState->GetCameraCount() == 0) {
        const auto rescanned = c_.Rescan->RescanAsync(token);
        // A failed rescan is not an error for the client: the store keeps its list and the
        // response below is still written.
        if (rescanned.IsSuccess()) {
            const auto& fresh = rescanned.ResultData();
            try {
                // The old list is cleared before it is replaced; it can be absent when nothing was
                // stored yet.
                if (previous) {
                    previous->ClearAsync(token);
                }
            } catch (...) {
                // The new list still goes to the store, where the shutdown gives its references back.
                c_.StateStore->SetCameraList(fresh);
                throw;
            }
            c_.StateStore->SetCameraList(fresh);
        }
    }
    writer.WriteResponseAsync(request.Id().value_or(std::string()),
                              std::make_shared<Contracts::Results::Camera::ListCamerasResult>(
                                  c_.CameraState->ActiveCameraIndex(), c_.CameraState->GetCameraInfoList()));
}

}  // namespace Lumiqhost::Diagnostics::Features::Camera
