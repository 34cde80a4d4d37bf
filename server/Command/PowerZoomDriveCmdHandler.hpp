#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonPowerZoomOperation.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/response/PowerZoomDriveResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "powerzoom_drive": drives the power zoom of the validated camera and maps the result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class PowerZoomDriveCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::PowerZoomDriveRequest, LumiqServerApi::Response::PowerZoomDriveResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.PowerZoomDriveCmdHandler";

    PowerZoomDriveCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonPowerZoomOperation> powerZoom,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)),
          powerZoom_(std::move(powerZoom)) {}
    static std::unique_ptr<PowerZoomDriveCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::PowerZoomDriveResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::PowerZoomDriveRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::PowerZoomDriveResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::PowerZoomDriveRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonPowerZoomOperation> powerZoom_;
};

}  // namespace Lumiqhost::Command
