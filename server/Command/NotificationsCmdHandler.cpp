/*
 * Switches the notification setting of one client and reports the outcome. The subscriptions
 * object, shared with the rest of the process, holds the setting; the handler keeps none itself.
 * Its answer to SetEnabled alone decides between the Error and the Ok reply.
 */
#include "server/Command/NotificationsCmdHandler.hpp"

#include <string>
#include <vector>

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::NotificationType;
using LumiqServerApi::Request::NotificationsCmdRequest;
using LumiqServerApi::Response::NotificationsCmdResponse;

NotificationsCmdHandler::NotificationsCmdHandler(
    std::shared_ptr<SocketServer::INotificationSubscriptions> subscriptions, Lumiq::Log::Logger logger)
    : CommandHandler(std::move(logger)), subscriptions_(std::move(subscriptions)) {}

std::unique_ptr<NotificationsCmdHandler> NotificationsCmdHandler::Create(
    const CommandHandlerServices& services) {
    return std::make_unique<NotificationsCmdHandler>(services.NotificationSubscriptions,
                                                     services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const NotificationsCmdResponse> NotificationsCmdHandler::HandleAsync(
    const NotificationsCmdRequest& request, const Lumiq::Coord::CancellationToken&) {
    // Used for the error text only, where an absent id shows as ''. SetEnabled below gets the
    // optional itself, so it can still tell absent from empty.
    const std::string clientId = request.ClientId().value_or(std::string());
    // Built before the branch because both replies carry it; just one of the two returns runs, so
    // the pointer is moved from once.
    auto supported = std::make_shared<const std::vector<NotificationType>>(
        std::vector<NotificationType>{NotificationType::CameraRemoved});
    // The null test comes first, so without a subscriptions object the call is skipped and the
    // client is answered as unknown. Setting and finding the client are one call, with no separate
    // lookup that could be outdated by the time the setting changes.
    const bool known = subscriptions_ && subscriptions_->SetEnabled(request.ClientId(), request.Enabled());
    if (!known) {
        // Reports false for the enabled state even if the request asked for true, since nothing
        // was switched on.
        return std::make_shared<const NotificationsCmdResponse>(NotificationsCmdResponse::Fields{
            request.ClientId(), request.ClientSeqId(), CmdResultType::Error,
            "No connected client is using identifier '" + clientId + "'.", false, std::move(supported)});
    }
    Logger().Information("Notifications {State} for client {ClientId}.",
                         request.Enabled() ? "enabled" : "disabled", request.ClientId());
    return std::make_shared<const NotificationsCmdResponse>(
        NotificationsCmdResponse::Fields{request.ClientId(), request.ClientSeqId(), CmdResultType::Ok,
                                         std::string(), request.Enabled(), std::move(supported)});
}

}  // namespace Lumiqhost::Command
