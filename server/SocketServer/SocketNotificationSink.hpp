#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/SocketServer/INotificationSubscriptions.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"
#include "server/SocketServer/INotificationConnection.hpp"

namespace Lumiqhost::SocketServer {

// Delivers notifications to the live socket connections whose client has identified itself and
// switched notifications on, and switches them (INotificationSubscriptions). A connection's handler
// registers itself when its processing starts and unregisters when it is disposed; a connection
// that never sent a message is therefore never reached.
//
// A send tries the connections one after another, each bounded by the send time-out (5 s unless
// given), so a client that stops reading holds the caller at most that long per connection. A
// notification that cannot be delivered (no connection, client not identified, notifications off,
// time-out, failed write) is logged and dropped, never queued or retried; only a cancellation of
// the caller's token during a write propagates (OperationCanceledException).
//
// One instance per process in the server modes; any thread. The registry is a list under a mutex,
// copied out per send, so a send walks it without the lock while connections join and leave (a
// connection that left meanwhile fails or times out like any other).
class SocketNotificationSink final : public ISocketNotificationSink, public INotificationSubscriptions {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.SocketServer.SocketNotificationSink";
    static constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};

    explicit SocketNotificationSink(const Lumiq::Log::LoggerFactory& loggerFactory,
                                    std::chrono::milliseconds sendTimeout = kDefaultSendTimeout);

    bool SendAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                   const Lumiq::Coord::CancellationToken& token) override;
    bool SetEnabled(const std::optional<std::string>& clientId, bool enabled) override;

    // A connection registered twice is kept once.
    void Register(std::shared_ptr<INotificationConnection> connection);
    // Removing a connection that is not registered does nothing.
    void Unregister(const INotificationConnection& connection);
    std::vector<std::shared_ptr<INotificationConnection>> Connections() const;

  private:
    bool SendToConnectionAsync(
        INotificationConnection& connection,
        const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
        const std::string& notificationType, const Lumiq::Coord::CancellationToken& token);

    const std::chrono::milliseconds sendTimeout_;
    const Lumiq::Log::Logger logger_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<INotificationConnection>> connections_;  // guarded by mutex_
};

}  // namespace Lumiqhost::SocketServer
