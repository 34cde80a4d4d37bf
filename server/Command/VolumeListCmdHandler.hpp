#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "volume_list": lists the validated camera's volumes (the operation also refreshes the item's Volumes);
// on success VolumeList holds them in order.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class VolumeListCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::VolumeListRequest, LumiqServerApi::Response::VolumeListResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.VolumeListCmdHandler";

    VolumeListCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonVolumeOperation> volume,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), volume_(std::move(volume)) {}
    static std::unique_ptr<VolumeListCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::VolumeListResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::VolumeListRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::VolumeListResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::VolumeListRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonVolumeOperation> volume_;
};

}  // namespace Lumiqhost::Command
