#pragma once

#include <memory>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/ICanonNotificationPublisher.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Events {

// The notifications the camera layer builds. Any thread; throws only what PublishAsync throws.
struct CanonNotificationPublisherExtensions {
    // A camera-removed notification with the camera's id, service id and body id and `reason`; the
    // client id and sequence number are stamped by the connection that writes it.
    static bool CameraRemovedAsync(ICanonNotificationPublisher& publisher,
                                   const State::CameraListItem& camera, const std::string& reason,
                                   const Lumiq::Coord::CancellationToken& token);
};

}  // namespace Lumiqhost::Canon::Events
