#include "server/Command/InfoCmdHandler.hpp"

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::InfoCmdRequest;
using LumiqServerApi::Response::InfoCmdResponse;

std::unique_ptr<InfoCmdHandler> InfoCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<InfoCmdHandler>(services.StateStore, services.Validation.Sdk,
                                            services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const InfoCmdResponse> InfoCmdHandler::CreateDefaultResponse(const InfoCmdRequest& request,
                                                                             const std::string& message) {
    return std::make_shared<const InfoCmdResponse>(InfoCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::make_shared<const LumiqServerApi::Common::CameraInfoList>()});
}

std::shared_ptr<const InfoCmdResponse> InfoCmdHandler::HandleValidatedAsync(
    const InfoCmdRequest& request, const Infrastructure::Command::Validation::Context::SdkContext&,
    const Lumiq::Coord::CancellationToken&) {
    const auto list = store_->GetCameraList();
    if (!list) {
        return CreateDefaultResponse(
            request, "EDSDK is initialized but camera list is not available. Please rescan cameras.");
    }
    auto infos = std::make_shared<LumiqServerApi::Common::CameraInfoList>();
    for (const auto& item : *list->Items()) {
        infos->push_back(std::make_shared<const LumiqServerApi::Common::CameraInfo>(
            Canon::State::CameraListItemExtensions::ToReadonlyCameraInfo(*item)));
    }
    std::shared_ptr<const LumiqServerApi::Common::CameraInfoList> shared = std::move(infos);
    return std::make_shared<const InfoCmdResponse>(
        CreateDefaultResponse(request, std::string())->With([&](InfoCmdResponse::Fields& fields) {
            fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            fields.CameraInfo = shared;
        }));
}

}  // namespace Lumiqhost::Command
