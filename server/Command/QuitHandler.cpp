/*
 * Signals the application lifetime to stop and builds the reply from the request's own ids and
 * data.
 */
#include "server/Command/QuitHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Response::QuitCmdResponse;

std::unique_ptr<QuitHandler> QuitHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<QuitHandler>(services.ApplicationLifetime,
                                         services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const QuitCmdResponse> QuitHandler::HandleAsync(
    const LumiqServerApi::Request::QuitCmdRequest& request, const Lumiq::Coord::CancellationToken&) {
    applicationLifetime_->StopApplication();
    // Ok is fixed here because no outcome of the stop is consulted; if StopApplication throws, no
    // reply is built at all.
    return std::make_shared<const QuitCmdResponse>(QuitCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Ok,
        std::string(), request.CmdReqData()});
}

}  // namespace Lumiqhost::Command
