/*
 * Settles where the picture goes, makes sure that directory exists, and only then asks the
 * live-view operation for the picture. The steps run from cheap to costly: text checks, default
 * names, file system, camera. Each refusal returns at once through CreateDefaultResponse with its
 * own message, so the camera operation is not called after a failed step.
 */
#include "server/Command/LvPictureCmdHandler.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"
#include "server/Command/OptionalText.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::LvPictureRequest;
using LumiqServerApi::Response::LvPictureResponse;

std::unique_ptr<LvPictureCmdHandler> LvPictureCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<LvPictureCmdHandler>(services.Camera.LiveViewOperation,
                                                 services.Validation.ValidOpened,
                                                 services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const LvPictureResponse> LvPictureCmdHandler::CreateDefaultResponse(
    const LvPictureRequest& request, const std::string& message) {
    return std::make_shared<const LvPictureResponse>(LvPictureResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const LvPictureResponse> LvPictureCmdHandler::HandleValidatedAsync(
    const LvPictureRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    const auto& camera = context.Camera;
    // Pairs each text with its name for the message and keeps pointers, so the request's strings
    // are not copied. Path is tested first: if both hold a NUL, the reply names Path alone.
    for (const auto& [member, value] :
         {std::pair{"Path", &request.Path()}, std::pair{"File", &request.File()}}) {
        if (OptionalText::ContainsNul(*value)) {
            return CreateDefaultResponse(request, std::string(member) + " must not contain a NUL character.");
        }
    }
    // An absent or blank Path gives a relative name, for example "cam_lv_1_2" for service id 1 and
    // camera id 2, which resolves against the working directory of the process. A Path with other
    // text is used untrimmed.
    const std::string directory =
        OptionalText::IsNullOrWhiteSpace(request.Path())
            ? "cam_lv_" + std::to_string(camera->ServiceId()) + "_" + std::to_string(camera->CameraId())
            : *request.Path();
    // The default name takes the wall clock in milliseconds, so a count of 1700000000123 gives
    // "lv_1700000000123.jpg".
    const std::string file = OptionalText::IsNullOrWhiteSpace(request.File())
                                 ? "lv_" +
                                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::system_clock::now().time_since_epoch())
                                                          .count()) +
                                       ".jpg"
                                 : *request.File();
    std::error_code error;
    const std::filesystem::path directoryPath(directory);
    // The error_code overloads report file system failures through error instead of throwing. A
    // missing path also gives false here, so error is cleared to leave only the outcome of the
    // creation for the check below.
    if (!std::filesystem::is_directory(directoryPath, error)) {
        error.clear();
        std::filesystem::create_directories(directoryPath, error);
        // Tests error and not the return value, because create_directories also returns false
        // without an error when the directory already exists, for instance when another thread has
        // just made it.
        if (error) {
            // The exception is built only to give the logger the operation, path and reason
            // together; it is not thrown.
            Logger().Error(std::make_exception_ptr(
                               std::filesystem::filesystem_error("create_directories", directoryPath, error)),
                           "Failed to create directory {Path} for camera {CameraId}", directory,
                           Canon::State::CameraListItemExtensions::GetId(*camera));
            return CreateDefaultResponse(request,
                                         "Failed to create directory " + directory + ": " + error.message());
        }
    }
    return CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()),
                                            liveView_->LiveViewPictureAsync(camera, directory, file, token));
}

}  // namespace Lumiqhost::Command
