#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "echo_cmd": answers Ok at once with an empty Message and the request's CmdReqData unchanged as
// CmdResData. No validation, no camera work, no wait. One instance per command.
class EchoHandler final
    : public Infrastructure::Command::CommandHandler<LumiqServerApi::Request::EchoCmdRequest,
                                                     LumiqServerApi::Response::EchoCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.EchoHandler";

    explicit EchoHandler(Lumiq::Log::Logger logger) : CommandHandler(std::move(logger)) {}
    static std::unique_ptr<EchoHandler> Create(const CommandHandlerServices& services);

    using CommandHandler::HandleAsync;
    std::shared_ptr<const LumiqServerApi::Response::EchoCmdResponse> HandleAsync(
        const LumiqServerApi::Request::EchoCmdRequest& request,
        const Lumiq::Coord::CancellationToken& token) override;
};

}  // namespace Lumiqhost::Command
