#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "close_cmd": closes the validated opened camera's session through the session operation and maps the
// result: Ok with the operation's trace, or Error with it.
// Validated first (OpenedCameraContext); a failure answers the default response with the validator's text.
// Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through the
// executor. One instance per command, on the thread that runs it; holds shared single instances.
class CloseCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::CloseCmdRequest, LumiqServerApi::Response::CloseCmdResponse,
          Infrastructure::Command::Validation::Context::OpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.CloseCmdHandler";

    CloseCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> session,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), session_(std::move(session)) {}
    static std::unique_ptr<CloseCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::CloseCmdResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::CloseCmdRequest& request,
        const Infrastructure::Command::Validation::Context::OpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::CloseCmdResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::CloseCmdRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonSessionOperation> session_;
};

}  // namespace Lumiqhost::Command
