#pragma once

#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "camera/SocketServer/INotificationSubscriptions.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"

namespace Lumiqhost::SocketServer {

// Stands in for the notification sink in the run modes without a socket server: no client can be
// reached, so every send and every subscription change answers false at once, without a log line
// and without looking at the token. No state; any thread; never throws.
class NullSocketNotificationSink final : public ISocketNotificationSink, public INotificationSubscriptions {
  public:
    bool SendAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase&,
                   const Lumiq::Coord::CancellationToken&) override {
        return false;
    }
    bool SetEnabled(const std::optional<std::string>&, bool) override { return false; }
};

}  // namespace Lumiqhost::SocketServer
