/*
 * Replaces the shared store's camera list with a freshly scanned one and reports the cameras
 * found. The old list is released before the scan, and the new one is stored only when the result
 * carries a usable list.
 */
#include "server/Command/RescanCmdHandler.hpp"

#include "server/Command/CameraInfoListMapping.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::RescanCmdRequest;
using LumiqServerApi::Response::RescanCmdResponse;

std::unique_ptr<RescanCmdHandler> RescanCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<RescanCmdHandler>(services.StateStore, services.Camera.RescanOperation,
                                              services.Validation.Sdk,
                                              services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const RescanCmdResponse> RescanCmdHandler::CreateDefaultResponse(
    const RescanCmdRequest& request, const std::string& message) {
    // CameraInfo starts as an empty list object instead of a null pointer, so a default reply
    // always has a list to read.
    return std::make_shared<const RescanCmdResponse>(RescanCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::make_shared<const LumiqServerApi::Common::CameraInfoList>()});
}

std::shared_ptr<const RescanCmdResponse> RescanCmdHandler::HandleValidatedAsync(
    const RescanCmdRequest& request, const Infrastructure::Command::Validation::Context::SdkContext&,
    const Lumiq::Coord::CancellationToken& token) {
    // With no stored list, as on a first scan, this step is skipped. Clearing comes before
    // dropping: if ClearAsync throws, the old list is still in the store.
    if (auto existing = store_->GetCameraList()) {
        existing->ClearAsync(token);
        store_->SetCameraList(nullptr);
    }
    const auto result = rescan_->RescanAsync(token);
    auto response = CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()), result);
    // A success without data, or with a null list, also ends here: the mapped reply goes out as it
    // is and the store stays without a list.
    if (!result.IsSuccess() || !result.HasResultData() || !result.ResultData()) {
        return response;
    }
    const auto& list = result.ResultData();
    store_->SetCameraList(list);
    const auto infos = CameraInfoListMapping::Describe(*list);
    return std::make_shared<const RescanCmdResponse>(
        response->With([&](RescanCmdResponse::Fields& fields) { fields.CameraInfo = infos; }));
}

}  // namespace Lumiqhost::Command
