#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "camera/SocketServer/INotificationSubscriptions.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "notifications_cmd": turns notifications on or off for the connected client that uses the request's
// ClientId; Error when no connected client uses it. Always lists "camera_removed" as supported. Not
// validated; catches nothing. One instance per command, on the thread that runs it.
class NotificationsCmdHandler final
    : public Infrastructure::Command::CommandHandler<LumiqServerApi::Request::NotificationsCmdRequest,
                                                     LumiqServerApi::Response::NotificationsCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.NotificationsCmdHandler";

    NotificationsCmdHandler(std::shared_ptr<SocketServer::INotificationSubscriptions> subscriptions,
                            Lumiq::Log::Logger logger);
    static std::unique_ptr<NotificationsCmdHandler> Create(const CommandHandlerServices& services);

    using CommandHandler::HandleAsync;
    std::shared_ptr<const LumiqServerApi::Response::NotificationsCmdResponse> HandleAsync(
        const LumiqServerApi::Request::NotificationsCmdRequest& request,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<SocketServer::INotificationSubscriptions> subscriptions_;
};

}  // namespace Lumiqhost::Command
