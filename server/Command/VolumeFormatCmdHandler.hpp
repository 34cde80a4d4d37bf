#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "volume_format": formats the first volume of the camera's last listing whose name equals VolumeName
// exactly; an unknown name is refused without camera work.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class VolumeFormatCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::VolumeFormatRequest, LumiqServerApi::Response::VolumeFormatResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.VolumeFormatCmdHandler";

    VolumeFormatCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonVolumeOperation> volume,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), volume_(std::move(volume)) {}
    static std::unique_ptr<VolumeFormatCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::VolumeFormatResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::VolumeFormatRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::VolumeFormatResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::VolumeFormatRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonVolumeOperation> volume_;
};

}  // namespace Lumiqhost::Command
