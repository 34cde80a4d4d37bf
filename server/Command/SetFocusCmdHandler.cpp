/*
 * Passes a focus request for a validated camera to the shared input operation. The validated base
 * class supplies the opened camera context, the operation does the work, and
 * CommandResponseMapping::Standard merges its result into a base reply from CreateDefaultResponse.
 */
#include "server/Command/SetFocusCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::SetFocusRequest;
using LumiqServerApi::Response::SetResponse;

std::unique_ptr<SetFocusCmdHandler> SetFocusCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<SetFocusCmdHandler>(services.Camera.InputOperation,
                                                services.Validation.ValidOpened,
                                                services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const SetResponse> SetFocusCmdHandler::CreateDefaultResponse(const SetFocusRequest& request,
                                                                             const std::string& message) {
    // Starts as Error with the request's ids, so a reply built from it can be matched to its
    // request and reads as failed unless a later step changes the result.
    return std::make_shared<const SetResponse>(
        SetResponse::Fields{request.ClientId(), request.ClientSeqId(),
                            LumiqServerApi::Abstraction::Enum::CmdResultType::Error, message, std::string()});
}

std::shared_ptr<const SetResponse> SetFocusCmdHandler::HandleValidatedAsync(
    const SetFocusRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // VStr is handed on without being interpreted here, and the token goes with it so that the
    // operation can observe cancellation.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            input_->SetFocusAsync(context.Camera, request.VStr(), token));
}

}  // namespace Lumiqhost::Command
