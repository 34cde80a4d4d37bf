/*
 * Sends one notification through the sink and reports the outcome as a bool. False covers both a
 * sink that declines and a send that throws, and the latter is also logged as a warning. A
 * cancellation is the exception to this: it travels on to the caller, who must be ready for it.
 */
#include "camera/Canon/Events/CanonNotificationPublisher.hpp"

#include <exception>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/json/JsonEnum.hpp"
#include "protocol/abstraction/enum/NotificationType.hpp"

namespace Lumiqhost::Canon::Events {

namespace {

std::string NotificationName(LumiqServerApi::Abstraction::Enum::NotificationType type) {
    // A type without an entry in the enum table is named by its number, so a value of 77 that the
    // table lacks is logged as "77".
    const auto* entry =
        Lumiq::Json::JsonEnumTable<LumiqServerApi::Abstraction::Enum::NotificationType>::Instance().Find(
            type);
    return entry != nullptr ? std::string(entry->name) : std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace

CanonNotificationPublisher::CanonNotificationPublisher(
    std::shared_ptr<SocketServer::ISocketNotificationSink> sink,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : sink_(std::move(sink)), logger_(loggerFactory.CreateLogger(kSourceContext)) {}

bool CanonNotificationPublisher::PublishAsync(
    const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
    const Lumiq::Coord::CancellationToken& token) {
    try {
        if (!sink_->SendAsync(notification, token)) {
            return false;
        }
        logger_.Debug("Sent {Notification} notification.", NotificationName(notification.Notification()));
        return true;
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // This handler has to stand before the catch-all, which would otherwise turn a
        // cancellation into a plain false.
        throw;
    } catch (...) {
        logger_.Warning(std::current_exception(), "Failed to publish {Notification} notification.",
                        NotificationName(notification.Notification()));
        return false;
    }
}

}  // namespace Lumiqhost::Canon::Events
