/*
 * Shuts the SDK down through the shared shutdown sequence once the SDK context has been validated.
 * The sequence's result picks one of two replies, and both are built on CreateDefaultResponse.
 */
#include "server/Command/StopCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::StopCmdRequest;
using LumiqServerApi::Response::StopCmdResponse;

std::unique_ptr<StopCmdHandler> StopCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<StopCmdHandler>(services.Camera.SdkShutdownSequence, services.Validation.Sdk,
                                            services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const StopCmdResponse> StopCmdHandler::CreateDefaultResponse(const StopCmdRequest& request,
                                                                             const std::string& message) {
    // Used in two ways below: as the finished reply when the shutdown fails, and as the base that
    // is changed to Ok when it succeeds.
    return std::make_shared<const StopCmdResponse>(StopCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const StopCmdResponse> StopCmdHandler::HandleValidatedAsync(
    const StopCmdRequest& request, const Infrastructure::Command::Validation::Context::SdkContext&,
    const Lumiq::Coord::CancellationToken& token) {
    Logger().Trace("Handling StopCmdRequest for ClientId: {ClientId}, ClientSeqId: {ClientSeqId}",
                   request.ClientId(), request.ClientSeqId());
    // The trigger value tells the sequence that a client command asked for the shutdown.
    const auto result = shutdown_->TerminateAsync(Canon::CanonSdkShutdownTrigger::StopCommand, token);
    // On failure the sequence's own message reaches the client, with the result left at Error.
    if (!result.IsSuccess()) {
        return CreateDefaultResponse(request, result.Message());
    }
    // On success the sequence's message is not used; the client gets the fixed text below. Result
    // and message must both be replaced, because the base reply holds Error and an empty text.
    return std::make_shared<const StopCmdResponse>(
        CreateDefaultResponse(request, std::string())->With([](StopCmdResponse::Fields& fields) {
            fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            fields.Message = "EDSDK terminated successfully.";
        }));
}

}  // namespace Lumiqhost::Command
