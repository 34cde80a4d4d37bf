#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "info_cmd": describes the cameras of the stored list; without a list, the rescan hint. No camera work.
// Validated first (SdkContext); a failure answers the default response with the validator's text. Catches
// nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through the
// executor. One instance per command, on the thread that runs it; holds shared single instances.
class InfoCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::InfoCmdRequest, LumiqServerApi::Response::InfoCmdResponse,
          Infrastructure::Command::Validation::Context::SdkContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.InfoCmdHandler";

    InfoCmdHandler(
        std::shared_ptr<Canon::State::ICanonStateStore> store,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), store_(std::move(store)) {}
    static std::unique_ptr<InfoCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::InfoCmdResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::InfoCmdRequest& request,
        const Infrastructure::Command::Validation::Context::SdkContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::InfoCmdResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::InfoCmdRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::State::ICanonStateStore> store_;
};

}  // namespace Lumiqhost::Command
