#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/ICanonSdkShutdownSequence.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/response/StopCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "stop_cmd": runs the ordered SDK shutdown (which also clears the state store) and answers
// "EDSDK terminated successfully." or the shutdown's trace.
// Validated first (SdkContext); a failure answers the default response with the validator's text. Catches
// nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through the
// executor. One instance per command, on the thread that runs it; holds shared single instances.
class StopCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::StopCmdRequest, LumiqServerApi::Response::StopCmdResponse,
          Infrastructure::Command::Validation::Context::SdkContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.StopCmdHandler";

    StopCmdHandler(
        std::shared_ptr<Canon::ICanonSdkShutdownSequence> shutdown,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), shutdown_(std::move(shutdown)) {}
    static std::unique_ptr<StopCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::StopCmdResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::StopCmdRequest& request,
        const Infrastructure::Command::Validation::Context::SdkContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::StopCmdResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::StopCmdRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::ICanonSdkShutdownSequence> shutdown_;
};

}  // namespace Lumiqhost::Command
