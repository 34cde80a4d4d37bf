#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "rescan_cmd": clears and drops the stored camera list, enumerates the cameras anew and stores the new
// list on success; the store holds no list while the rescan runs and none after a failed one.
// Validated first (SdkContext); a failure answers the default response with the validator's text. Catches
// nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through the
// executor. One instance per command, on the thread that runs it; holds shared single instances.
class RescanCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::RescanCmdRequest, LumiqServerApi::Response::RescanCmdResponse,
          Infrastructure::Command::Validation::Context::SdkContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.RescanCmdHandler";

    RescanCmdHandler(
        std::shared_ptr<Canon::State::ICanonStateStore> store,
        std::shared_ptr<Canon::Operations::ICanonRescanOperation> rescan,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)),
          store_(std::move(store)),
          rescan_(std::move(rescan)) {}
    static std::unique_ptr<RescanCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::RescanCmdResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::RescanCmdRequest& request,
        const Infrastructure::Command::Validation::Context::SdkContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::RescanCmdResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::RescanCmdRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::State::ICanonStateStore> store_;
    const std::shared_ptr<Canon::Operations::ICanonRescanOperation> rescan_;
};

}  // namespace Lumiqhost::Command
