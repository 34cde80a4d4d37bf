#pragma once

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"

namespace Lumiqhost::Canon::Events {

// Tells the client about something that happened on its own (a camera that went away). Any thread.
// PublishAsync returns true when the notification was sent; a failure to send is logged and answered
// false; only a cancellation propagates (OperationCanceledException).
class ICanonNotificationPublisher {
  public:
    virtual ~ICanonNotificationPublisher() = default;

    virtual bool PublishAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                              const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events
