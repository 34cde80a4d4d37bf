/*
 * Opens a camera session and keeps the camera's recorded state in step with the result. An
 * invalidated camera is turned away first; otherwise the session operation runs, the state is
 * updated on success, and the reply is mapped last from the same result.
 */
#include "server/Command/OpenCmdHandler.hpp"

#include "camera/Canon/State/CameraListItem.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::OpenCmdRequest;
using LumiqServerApi::Response::OpenCmdResponse;

std::unique_ptr<OpenCmdHandler> OpenCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<OpenCmdHandler>(services.Camera.SessionOperation, services.Camera.EventHandlers,
                                            services.Validation.Camera,
                                            services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const OpenCmdResponse> OpenCmdHandler::CreateDefaultResponse(const OpenCmdRequest& request,
                                                                             const std::string& message) {
    return std::make_shared<const OpenCmdResponse>(OpenCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const OpenCmdResponse> OpenCmdHandler::HandleValidatedAsync(
    const OpenCmdRequest& request, const Infrastructure::Command::Validation::Context::CameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // Must come before the open call, so that an entry marked invalidated never reaches the
    // session operation.
    if (context.Camera->Invalidated()) {
        return CreateDefaultResponse(request, "Camera is invalidated. Please rescan cameras before opening.");
    }
    // Kept in a local because it is needed twice, for the state and for the reply. The shared
    // event handlers go along with every open.
    const auto result = session_->OpenCameraAsync(eventHandlers_, context.Camera, token);
    // The state changes before the reply is built, so a client that has received Ok finds the
    // camera already marked Opened. The context is const, but the camera it points to is not, so
    // the change is visible to other holders of that camera.
    if (result.IsSuccess()) {
        context.Camera->SetCameraState(LumiqServerApi::Abstraction::Enum::CameraStateType::Opened);
    }
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()), result);
}

}  // namespace Lumiqhost::Command
