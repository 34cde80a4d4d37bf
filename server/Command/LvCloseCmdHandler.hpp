#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/response/LvCloseResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "lv_close": stops live view on the validated camera and maps the operation's result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class LvCloseCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::LvCloseRequest, LumiqServerApi::Response::LvCloseResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.LvCloseCmdHandler";

    LvCloseCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), liveView_(std::move(liveView)) {}
    static std::unique_ptr<LvCloseCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::LvCloseResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::LvCloseRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::LvCloseResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::LvCloseRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView_;
};

}  // namespace Lumiqhost::Command
