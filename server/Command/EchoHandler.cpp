/*
 * Answers an echo command straight from its request, without touching any shared state.
 */
#include "server/Command/EchoHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Response::EchoCmdResponse;

std::unique_ptr<EchoHandler> EchoHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<EchoHandler>(services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const EchoCmdResponse> EchoHandler::HandleAsync(
    const LumiqServerApi::Request::EchoCmdRequest& request, const Lumiq::Coord::CancellationToken&) {
    // Client id and sequence id are copied from the request so the answer can be matched to it;
    // the token is ignored because nothing here waits.
    return std::make_shared<const EchoCmdResponse>(EchoCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Ok,
        std::string(), request.CmdReqData()});
}

}  // namespace Lumiqhost::Command
