/*
 * Looks up the requested volume among those the camera item already holds and passes the matching
 * object to the volume operation for formatting. It does not refresh that list itself, so a client
 * must have listed the volumes beforehand for a name to be found.
 */
#include "server/Command/VolumeFormatCmdHandler.hpp"

#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::VolumeFormatRequest;
using LumiqServerApi::Response::VolumeFormatResponse;

std::unique_ptr<VolumeFormatCmdHandler> VolumeFormatCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<VolumeFormatCmdHandler>(services.Camera.VolumeOperation,
                                                    services.Validation.ValidOpened,
                                                    services.Loggers->CreateLogger(kSourceContext));
}

// Serves both as the refusal text for an unknown volume and, with an empty message, as the base
// for the mapped result.
std::shared_ptr<const VolumeFormatResponse> VolumeFormatCmdHandler::CreateDefaultResponse(
    const VolumeFormatRequest& request, const std::string& message) {
    return std::make_shared<const VolumeFormatResponse>(VolumeFormatResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const VolumeFormatResponse> VolumeFormatCmdHandler::HandleValidatedAsync(
    const VolumeFormatRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    // Used for the error text only; a request without a name reads "Volume '' not found".
    const std::string name = request.VolumeName().value_or(std::string());
    std::shared_ptr<Canon::State::CameraVolumeInfo> found;
    for (const auto& item : context.Camera->Volumes()) {
        // Null entries are skipped, and an absent name matches nothing, not even a volume whose
        // name is empty.
        if (item && request.VolumeName().has_value() && item->Name() == request.VolumeName()) {
            found = item;
            break;
        }
    }
    if (!found) {
        return CreateDefaultResponse(request, "Volume '" + name +
                                                  "' not found on the camera. Please refresh the volume list "
                                                  "before formatting volume.");
    }
    // The operation's result is mapped onto a default response, which supplies the client ids.
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            volume_->FormatVolumeAsync(found, token));
}

}  // namespace Lumiqhost::Command
