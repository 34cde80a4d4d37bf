#pragma once

#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/IMessage.hpp"

namespace Lumiqhost::SocketServer {

// One live client connection as the notification sink sees it. Implemented by the connection's
// handler, which registers itself with SocketNotificationSink while it processes messages. Every
// member may be called from any thread.
class INotificationConnection {
  public:
    virtual ~INotificationConnection() = default;

    // The identity the client gave with its first request that carried one (a copy), or none.
    virtual std::optional<std::string> ClientId() const = 0;
    // Whether the client switched notifications on; false for a new connection. The load
    // acquires, the store releases.
    virtual bool NotificationsEnabled() const noexcept = 0;
    virtual void SetNotificationsEnabled(bool enabled) noexcept = 0;
    // Writes one command response or notification (a notification stamped with this connection's
    // ClientId and next sequence number) as one frame, ordered with every other write of the
    // connection. Throws OperationCanceledException when the token ends the wait, SocketException
    // when the connection fails, std::invalid_argument for any other kind of message.
    virtual void WriteMessageAsync(const LumiqServerApi::Abstraction::IMessage& message,
                                   const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::SocketServer
