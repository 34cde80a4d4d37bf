#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"

#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "powerzoom_is_enabled": Ok with IsEnabled = bit 0 of the camera's power-zoom information (an atomic
// load). No camera work.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class PowerZoomIsEnabledCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::PowerZoomIsEnabledRequest,
          LumiqServerApi::Response::PowerZoomIsEnabledResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.PowerZoomIsEnabledCmdHandler";

    PowerZoomIsEnabledCmdHandler(
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)) {}
    static std::unique_ptr<PowerZoomIsEnabledCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::PowerZoomIsEnabledResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::PowerZoomIsEnabledRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::PowerZoomIsEnabledResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::PowerZoomIsEnabledRequest& request,
        const std::string& message) override;
};

}  // namespace Lumiqhost::Command
