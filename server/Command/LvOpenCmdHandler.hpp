#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/response/LvOpenResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "lv_open": starts live view on the validated camera and maps the operation's result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class LvOpenCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::LvOpenRequest, LumiqServerApi::Response::LvOpenResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.LvOpenCmdHandler";

    LvOpenCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), liveView_(std::move(liveView)) {}
    static std::unique_ptr<LvOpenCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::LvOpenResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::LvOpenRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::LvOpenResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::LvOpenRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView_;
};

}  // namespace Lumiqhost::Command
