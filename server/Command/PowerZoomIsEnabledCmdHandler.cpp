/*
 * Answers whether power zoom is enabled from information the camera object already holds. The
 * handler starts from its default Error response and returns a copy changed to Ok, so no result
 * from the camera layer has to be mapped.
 */
#include "server/Command/PowerZoomIsEnabledCmdHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PowerZoomIsEnabledRequest;
using LumiqServerApi::Response::PowerZoomIsEnabledResponse;

std::unique_ptr<PowerZoomIsEnabledCmdHandler> PowerZoomIsEnabledCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<PowerZoomIsEnabledCmdHandler>(services.Validation.ValidOpened,
                                                          services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PowerZoomIsEnabledResponse> PowerZoomIsEnabledCmdHandler::CreateDefaultResponse(
    const PowerZoomIsEnabledRequest& request, const std::string& message) {
    // The closing false is IsEnabled. A failed answer therefore also reads as not enabled, and a
    // client has to look at CmdResult to tell the two apart.
    return std::make_shared<const PowerZoomIsEnabledResponse>(PowerZoomIsEnabledResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string(), false});
}

std::shared_ptr<const PowerZoomIsEnabledResponse> PowerZoomIsEnabledCmdHandler::HandleValidatedAsync(
    const PowerZoomIsEnabledRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken&) {
    // Only the lowest bit counts: 5 (binary 101) gives true, 6 (binary 110) gives false, whatever
    // the higher bits say.
    const bool enabled = (context.Camera->PowerZoom().Info() & 1) != 0;
    // The default response is const, so With yields a changed copy. Both fields have to be set, as
    // the default says Error and false.
    return std::make_shared<const PowerZoomIsEnabledResponse>(
        CreateDefaultResponse(request, std::string())->With([&](PowerZoomIsEnabledResponse::Fields& fields) {
            fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            fields.IsEnabled = enabled;
        }));
}

}  // namespace Lumiqhost::Command
