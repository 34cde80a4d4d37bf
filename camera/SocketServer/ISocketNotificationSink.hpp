#pragma once

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"

namespace Lumiqhost::SocketServer {

// Delivers an unsolicited message (a camera-removed notification) to the connected socket client. The
// camera layer publishes through it without knowing whether a client can be reached: outside the server
// modes a null sink answers false at once. Implemented by the server; the camera layer only calls it.
//
// Any thread. SendAsync returns true when at least one connection took the notification; a failed or
// slow connection is the sink's concern (logged and skipped), never the caller's. A cancelled token
// raises OperationCanceledException. The notification is not changed: each connection stamps a copy.
class ISocketNotificationSink {
  public:
    virtual ~ISocketNotificationSink() = default;

    virtual bool SendAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                           const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::SocketServer
