#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"

#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "powerzoom_position": Ok with the power-zoom positions the camera item holds (as last read during a
// live-view picture; atomic loads). No camera work.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class PowerZoomPositionCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::PowerZoomPositionRequest,
          LumiqServerApi::Response::PowerZoomPositionResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.PowerZoomPositionCmdHandler";

    PowerZoomPositionCmdHandler(
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)) {}
    static std::unique_ptr<PowerZoomPositionCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::PowerZoomPositionResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::PowerZoomPositionRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::PowerZoomPositionResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::PowerZoomPositionRequest& request,
        const std::string& message) override;
};

}  // namespace Lumiqhost::Command
