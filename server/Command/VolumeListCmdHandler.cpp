/*
 * Asks the volume operation for the camera's volumes and turns each into its protocol form. The
 * standard mapping builds the response first, and the list is added only when the operation
 * succeeded and brought data.
 */
#include "server/Command/VolumeListCmdHandler.hpp"

#include "camera/Canon/State/CameraVolumeInfoExtensions.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::VolumeListRequest;
using LumiqServerApi::Response::VolumeListResponse;

std::unique_ptr<VolumeListCmdHandler> VolumeListCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<VolumeListCmdHandler>(services.Camera.VolumeOperation,
                                                  services.Validation.ValidOpened,
                                                  services.Loggers->CreateLogger(kSourceContext));
}

// The list is an empty object, not a null pointer, so error answers also carry a list that can be
// read.
std::shared_ptr<const VolumeListResponse> VolumeListCmdHandler::CreateDefaultResponse(
    const VolumeListRequest& request, const std::string& message) {
    return std::make_shared<const VolumeListResponse>(VolumeListResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string(), std::make_shared<const LumiqServerApi::Response::VolumeInfoList>()});
}

std::shared_ptr<const VolumeListResponse> VolumeListCmdHandler::HandleValidatedAsync(
    const VolumeListRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    const auto result = volume_->ListVolumesAsync(context.Camera, token);
    auto response = CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()), result);
    // Success without data is answered here too, with the empty list from the default response.
    if (!result.IsSuccess() || !result.HasResultData()) {
        return response;
    }
    auto list = std::make_shared<LumiqServerApi::Response::VolumeInfoList>();
    for (const auto& item : result.ResultData()) {
        // Null entries are left out, so the answer can hold fewer volumes than the result: three
        // entries with one null give two.
        if (item) {
            list->push_back(std::make_shared<const LumiqServerApi::Response::VolumeInfo>(
                Canon::State::CameraVolumeInfoExtensions::ToResponseVolumeInfo(*item)));
        }
    }
    // The list is filled while mutable and then shared as const, the type the response field
    // holds.
    std::shared_ptr<const LumiqServerApi::Response::VolumeInfoList> shared = std::move(list);
    // Sets only the list; the ids, result and message come from the mapped response.
    return std::make_shared<const VolumeListResponse>(
        response->With([&](VolumeListResponse::Fields& fields) { fields.VolumeList = shared; }));
}

}  // namespace Lumiqhost::Command
