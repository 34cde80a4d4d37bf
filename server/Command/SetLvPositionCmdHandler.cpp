/*
 * Passes a live-view position for a validated camera to the shared input operation and maps the
 * outcome to a reply. The request provides the two coordinates, the validated context provides the
 * camera, and CreateDefaultResponse provides the base reply.
 */
#include "server/Command/SetLvPositionCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::SetLvPositionRequest;
using LumiqServerApi::Response::SetResponse;

std::unique_ptr<SetLvPositionCmdHandler> SetLvPositionCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<SetLvPositionCmdHandler>(services.Camera.InputOperation,
                                                     services.Validation.ValidOpened,
                                                     services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const SetResponse> SetLvPositionCmdHandler::CreateDefaultResponse(
    const SetLvPositionRequest& request, const std::string& message) {
    // Both the ids and the Error result are set here, so the validation path and the mapping path
    // begin from the same shape of reply.
    return std::make_shared<const SetResponse>(
        SetResponse::Fields{request.ClientId(), request.ClientSeqId(),
                            LumiqServerApi::Abstraction::Enum::CmdResultType::Error, message, std::string()});
}

std::shared_ptr<const SetResponse> SetLvPositionCmdHandler::HandleValidatedAsync(
    const SetLvPositionRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // VX1 goes before VY1, and swapping them could compile unnoticed. This handler neither scales
    // nor clamps them.
    return CommandResponseMapping::Standard(
        *CreateDefaultResponse(request, std::string()),
        input_->SetLvPositionAsync(context.Camera, request.VX1(), request.VY1(), token));
}

}  // namespace Lumiqhost::Command
