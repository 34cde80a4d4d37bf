/*
 * Hands the validated camera and the caller's token to the live-view operation, then maps what
 * comes back to the reply. Nothing is remembered here between the steps: the handler's own member
 * is only the shared operation.
 */
#include "server/Command/LvOpenCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::LvOpenRequest;
using LumiqServerApi::Response::LvOpenResponse;

std::unique_ptr<LvOpenCmdHandler> LvOpenCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<LvOpenCmdHandler>(services.Camera.LiveViewOperation,
                                              services.Validation.ValidOpened,
                                              services.Loggers->CreateLogger(kSourceContext));
}

// Starts as Error, so a reply counts as a success only after some later step has set that
// explicitly.
std::shared_ptr<const LvOpenResponse> LvOpenCmdHandler::CreateDefaultResponse(const LvOpenRequest& request,
                                                                              const std::string& message) {
    return std::make_shared<const LvOpenResponse>(LvOpenResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const LvOpenResponse> LvOpenCmdHandler::HandleValidatedAsync(
    const LvOpenRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // Both arguments are complete before Standard is entered, so the mapping sees a finished
    // result of the open call and not a pending one.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            liveView_->OpenLiveViewAsync(context.Camera, token));
}

}  // namespace Lumiqhost::Command
