/*
 * Passes the validated camera to the live-view operation and turns the operation's result into the
 * reply. The Error response built here serves two ends: it carries the text of a refusal, and with
 * an empty message it is the base that CommandResponseMapping::Standard works from.
 */
#include "server/Command/LvCloseCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::LvCloseRequest;
using LumiqServerApi::Response::LvCloseResponse;

std::unique_ptr<LvCloseCmdHandler> LvCloseCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<LvCloseCmdHandler>(services.Camera.LiveViewOperation,
                                               services.Validation.ValidOpened,
                                               services.Loggers->CreateLogger(kSourceContext));
}

// Copies both ids from the request so that the client can match the reply to its command.
std::shared_ptr<const LvCloseResponse> LvCloseCmdHandler::CreateDefaultResponse(const LvCloseRequest& request,
                                                                                const std::string& message) {
    return std::make_shared<const LvCloseResponse>(LvCloseResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const LvCloseResponse> LvCloseCmdHandler::HandleValidatedAsync(
    const LvCloseRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // The default response is a temporary that lives only until this return statement ends, so a
    // reference to it must not be kept beyond the mapping.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            liveView_->CloseLiveViewAsync(context.Camera, token));
}

}  // namespace Lumiqhost::Command
