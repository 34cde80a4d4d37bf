#pragma once

#include <optional>
#include <string>

namespace Lumiqhost::SocketServer {

// Switches notifications on or off for a client's connections, by the identity the client gave
// (exact, case-sensitive). Used by the notifications command; served by the same object as the
// notification sink, so the switch applies to the connections the sink sends to. Any thread; never
// throws.
class INotificationSubscriptions {
  public:
    virtual ~INotificationSubscriptions() = default;

    // True when at least one live connection carries `clientId`; every such connection is switched.
    // A missing `clientId` matches no connection.
    virtual bool SetEnabled(const std::optional<std::string>& clientId, bool enabled) = 0;
};

}  // namespace Lumiqhost::SocketServer
