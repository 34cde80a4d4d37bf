#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "lv_picture": saves one live-view picture of the validated camera under Path/File, defaulting to
// "cam_lv_<ServiceId>_<CameraId>" and "lv_<Unix ms>.jpg"; creates the directory (and parents) first and
// answers a failure to create it with its reason. A NUL in Path or File is refused before anything.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class LvPictureCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::LvPictureRequest, LumiqServerApi::Response::LvPictureResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.LvPictureCmdHandler";

    LvPictureCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), liveView_(std::move(liveView)) {}
    static std::unique_ptr<LvPictureCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::LvPictureResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::LvPictureRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::LvPictureResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::LvPictureRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonLiveViewOperation> liveView_;
};

}  // namespace Lumiqhost::Command
