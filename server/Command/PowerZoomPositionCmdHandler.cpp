/*
 * Reports the smallest, largest and current power-zoom position from values the camera object
 * already holds. The values are read first, then put into a copy of the default response together
 * with Ok. The cancellation token is left unnamed because nothing here waits.
 */
#include "server/Command/PowerZoomPositionCmdHandler.hpp"

#include <cstdint>

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PowerZoomPositionRequest;
using LumiqServerApi::Response::PowerZoomPositionResponse;

std::unique_ptr<PowerZoomPositionCmdHandler> PowerZoomPositionCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<PowerZoomPositionCmdHandler>(services.Validation.ValidOpened,
                                                         services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PowerZoomPositionResponse> PowerZoomPositionCmdHandler::CreateDefaultResponse(
    const PowerZoomPositionRequest& request, const std::string& message) {
    // The three positions start at 0. Since 0 may also be a real position, CmdResult is what tells
    // a failed answer from a reading.
    return std::make_shared<const PowerZoomPositionResponse>(PowerZoomPositionResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string(), 0, 0, 0});
}

std::shared_ptr<const PowerZoomPositionResponse> PowerZoomPositionCmdHandler::HandleValidatedAsync(
    const PowerZoomPositionRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken&) {
    const auto& position = context.Camera->PowerZoom().Position();
    // The response fields get unsigned 32-bit values. The casts do no range check: a negative
    // input would wrap modulo 2^32, so -1 would become 4294967295.
    const auto min = static_cast<std::uint32_t>(position.Min());
    const auto max = static_cast<std::uint32_t>(position.Max());
    const auto cur = static_cast<std::uint32_t>(position.Cur());
    return std::make_shared<const PowerZoomPositionResponse>(
        CreateDefaultResponse(request, std::string())->With([&](PowerZoomPositionResponse::Fields& fields) {
            // Replaces the default Error; without this line the positions would go out marked as a
            // failure.
            fields.CmdResult = LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
            fields.PowerZoomMinPosition = min;
            fields.PowerZoomMaxPosition = max;
            fields.PowerZoomCurPosition = cur;
        }));
}

}  // namespace Lumiqhost::Command
