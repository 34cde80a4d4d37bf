/*
 * Answers a power-zoom drive command by passing the requested drive to the camera layer and
 * mapping its result onto a response. Create wires the handler from the shared services; after
 * validation HandleValidatedAsync runs, and it starts from the same default response that a failed
 * validation would return.
 */
#include "server/Command/PowerZoomDriveCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PowerZoomDriveRequest;
using LumiqServerApi::Response::PowerZoomDriveResponse;

std::unique_ptr<PowerZoomDriveCmdHandler> PowerZoomDriveCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<PowerZoomDriveCmdHandler>(services.Camera.PowerZoomOperation,
                                                      services.Validation.ValidOpened,
                                                      services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PowerZoomDriveResponse> PowerZoomDriveCmdHandler::CreateDefaultResponse(
    const PowerZoomDriveRequest& request, const std::string& message) {
    // The values are positional and must follow the order of Fields. Error is the starting result,
    // so success has to be set explicitly.
    return std::make_shared<const PowerZoomDriveResponse>(PowerZoomDriveResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const PowerZoomDriveResponse> PowerZoomDriveCmdHandler::HandleValidatedAsync(
    const PowerZoomDriveRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // The temporary default response lives until the full expression ends, so Standard can read it
    // by reference during the call.
    return CommandResponseMapping::Standard(
        *CreateDefaultResponse(request, std::string()),
        powerZoom_->PowerZoomDriveAsync(context.Camera, request.PowerZoomDrive(), token));
}

}  // namespace Lumiqhost::Command
