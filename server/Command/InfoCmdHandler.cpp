/*
 * Builds the reply from the camera list the state store holds at that moment. Both outcomes start
 * from CreateDefaultResponse: without a list its Error reply goes out as it is, and with one a
 * copy is changed into an Ok reply.
 */
#include "server/Command/InfoCmdHandler.hpp"

#include "server/Command/CameraInfoListMapping.hpp"
#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::InfoCmdRequest;
using LumiqServerApi::Response::InfoCmdResponse;

std::unique_ptr<InfoCmdHandler> InfoCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<InfoCmdHandler>(services.StateStore, services.Validation.Sdk,
                                            services.Loggers->CreateLogger(kSourceContext));
}

// The camera info is an empty list object, not a null pointer, so a reader of an Error reply can
// walk it like that of an Ok reply.
std::shared_ptr<const InfoCmdResponse> InfoCmdHandler::CreateDefaultResponse(const InfoCmdRequest& request,
                                                                             const std::string& message) {
    return std::make_shared<const InfoCmdResponse>(InfoCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::make_shared<const LumiqServerApi::Common::CameraInfoList>()});
}

std::shared_ptr<const InfoCmdResponse> InfoCmdHandler::HandleValidatedAsync(
    const InfoCmdRequest& request, const Infrastructure::Command::Validation::Context::SdkContext&,
    const Lumiq::Coord::CancellationToken&) {
    // Read once into a local, so the check and the mapping below work on the same result.
    const auto list = store_->GetCameraList();
    if (!list) {
        return CreateDefaultResponse(
            request, "EDSDK is initialized but camera list is not available. Please rescan cameras.");
    }
    const auto infos = CameraInfoListMapping::Describe(*list);
    // The copy keeps the request's ids and the empty message; only the two fields set in the
    // lambda differ from the default.
    return std::make_shared<const InfoCmdResponse>(
        CreateDefaultResponse(request, std::string())->With([&](InfoCmdResponse::Fields& fields) {
            fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            fields.CameraInfo = infos;
        }));
}

}  // namespace Lumiqhost::Command
