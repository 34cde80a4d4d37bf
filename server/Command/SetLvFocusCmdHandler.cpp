/*
 * Passes a live-view focus request for a validated camera to the shared input operation. It takes
 * the same route as the plain focus handler and shares its response type, but calls
 * SetLvFocusAsync, so the two commands stay separate down to the camera layer.
 */
#include "server/Command/SetLvFocusCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::SetLvFocusRequest;
using LumiqServerApi::Response::SetResponse;

std::unique_ptr<SetLvFocusCmdHandler> SetLvFocusCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<SetLvFocusCmdHandler>(services.Camera.InputOperation,
                                                  services.Validation.ValidOpened,
                                                  services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const SetResponse> SetLvFocusCmdHandler::CreateDefaultResponse(
    const SetLvFocusRequest& request, const std::string& message) {
    // The result is Error from the start; a caller that needs success must replace it, as the
    // mapping step does from the operation's result.
    return std::make_shared<const SetResponse>(
        SetResponse::Fields{request.ClientId(), request.ClientSeqId(),
                            LumiqServerApi::Abstraction::Enum::CmdResultType::Error, message, std::string()});
}

std::shared_ptr<const SetResponse> SetLvFocusCmdHandler::HandleValidatedAsync(
    const SetLvFocusRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // The empty message is only a starting point for the mapping, which receives the operation's
    // result as its second argument.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            input_->SetLvFocusAsync(context.Camera, request.VStr(), token));
}

}  // namespace Lumiqhost::Command
