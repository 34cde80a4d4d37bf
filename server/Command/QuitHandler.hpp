#pragma once

#include <memory>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "quit_cmd": asks the application to stop (the request only; the stop runs on the host's thread) and
// answers Ok at once with an empty Message and the request's CmdReqData as CmdResData. The reply is still
// written because the socket server is the last service to stop. One instance per command.
class QuitHandler final
    : public Infrastructure::Command::CommandHandler<LumiqServerApi::Request::QuitCmdRequest,
                                                     LumiqServerApi::Response::QuitCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.QuitHandler";

    QuitHandler(std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                Lumiq::Log::Logger logger)
        : CommandHandler(std::move(logger)), applicationLifetime_(std::move(applicationLifetime)) {}
    static std::unique_ptr<QuitHandler> Create(const CommandHandlerServices& services);

    using CommandHandler::HandleAsync;
    std::shared_ptr<const LumiqServerApi::Response::QuitCmdResponse> HandleAsync(
        const LumiqServerApi::Request::QuitCmdRequest& request,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
};

}  // namespace Lumiqhost::Command
