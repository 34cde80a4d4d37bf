/*
 * Builds the camera-removed message from the identity the camera object holds at the time of the
 * call and hands it to the given publisher, whose answer goes back to the caller unchanged.
 */
#include "camera/Canon/Events/CanonNotificationPublisherExtensions.hpp"

#include "camera/Canon/State/CameraListItem.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"

namespace Lumiqhost::Canon::Events {

bool CanonNotificationPublisherExtensions::CameraRemovedAsync(ICanonNotificationPublisher& publisher,
                                                              const State::CameraListItem& camera,
                                                              const std::string& reason,
                                                              const Lumiq::Coord::CancellationToken& token) {
    LumiqServerApi::Notification::CameraRemovedNotification::Fields fields;
    fields.ClientId = std::string();
    fields.CameraId = static_cast<std::uint32_t>(camera.CameraId());
    fields.ServiceId = camera.ServiceId();
    fields.CameraBodyIdentification = camera.CameraBodyIdentification();
    fields.Reason = reason;
    // The notification is a temporary that lives until PublishAsync returns, so a publisher that
    // needs it for longer has to take its own copy.
    return publisher.PublishAsync(LumiqServerApi::Notification::CameraRemovedNotification(std::move(fields)),
                                  token);
}

}  // namespace Lumiqhost::Canon::Events
