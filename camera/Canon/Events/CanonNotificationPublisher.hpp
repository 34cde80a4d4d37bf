#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/ICanonNotificationPublisher.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"

namespace Lumiqhost::Canon::Events {

// Publishes through the notification sink (see ICanonNotificationPublisher); outside the server modes
// the sink is the null sink, which answers false at once.
class CanonNotificationPublisher final : public ICanonNotificationPublisher {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.CanonNotificationPublisher";

    CanonNotificationPublisher(std::shared_ptr<SocketServer::ISocketNotificationSink> sink,
                               const Lumiq::Log::LoggerFactory& loggerFactory);

    bool PublishAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<SocketServer::ISocketNotificationSink> sink_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Events
