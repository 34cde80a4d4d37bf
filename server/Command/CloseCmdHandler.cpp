/*
 * Closes a camera session for a command whose camera has already been validated, and turns the
 * operation's result into the response.
 */
#include "server/Command/CloseCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::CloseCmdRequest;
using LumiqServerApi::Response::CloseCmdResponse;

std::unique_ptr<CloseCmdHandler> CloseCmdHandler::Create(const CommandHandlerServices& services) {
    // The Opened validator must match the OpenedCameraContext that HandleValidatedAsync receives.
    return std::make_unique<CloseCmdHandler>(services.Camera.SessionOperation, services.Validation.Opened,
                                             services.Loggers->CreateLogger(kSourceContext));
}

// Starts as Error, so a response counts as a success only when the mapping changes it.
std::shared_ptr<const CloseCmdResponse> CloseCmdHandler::CreateDefaultResponse(const CloseCmdRequest& request,
                                                                               const std::string& message) {
    return std::make_shared<const CloseCmdResponse>(CloseCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const CloseCmdResponse> CloseCmdHandler::HandleValidatedAsync(
    const CloseCmdRequest& request,
    const Infrastructure::Command::Validation::Context::OpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // The empty message is a placeholder that the mapping overwrites with the operation's trace. A
    // successful close becomes Ok plus trace; a failed one keeps Error, also with the trace.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            session_->CloseCameraAsync(context.Camera, token));
}

}  // namespace Lumiqhost::Command
