/*
 * Offers one notification to the registered connections in the order they registered and reports
 * whether at least one write went through. SendAsync walks a snapshot of the registry and hands
 * each entry to SendToConnectionAsync, which turns a time-out or failed write into false, so one
 * bad client does not keep the later ones from being tried. SetEnabled walks the same kind of
 * snapshot and sets the flag that the send path checks. The mutex covers only the list itself, so
 * the calls on a connection run without it.
 */
#include "server/SocketServer/SocketNotificationSink.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::SocketServer {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using LumiqServerApi::Abstraction::Notification::NotificationBase;

SocketNotificationSink::SocketNotificationSink(const Lumiq::Log::LoggerFactory& loggerFactory,
                                               std::chrono::milliseconds sendTimeout)
    : sendTimeout_(sendTimeout), logger_(loggerFactory.CreateLogger(kSourceContext)) {}

bool SocketNotificationSink::SendAsync(const NotificationBase& notification, const CancellationToken& token) {
    const std::string notificationType = Infrastructure::Command::MessageTypeNames::FullName(notification);
    const std::vector<std::shared_ptr<INotificationConnection>> connections = Connections();
    if (connections.empty()) {
        logger_.Debug("Notification {NotificationType} not sent: no client is connected.", notificationType);
        return false;
    }
    bool accepted = false;
    for (const std::shared_ptr<INotificationConnection>& connection : connections) {
        // The call stands left of || so that it runs for each connection; with the operands
        // swapped, the first success would short-circuit the rest. Results of true, then false
        // still give true.
        accepted = SendToConnectionAsync(*connection, notification, notificationType, token) || accepted;
    }
    return accepted;
}

bool SocketNotificationSink::SendToConnectionAsync(INotificationConnection& connection,
                                                   const NotificationBase& notification,
                                                   const std::string& notificationType,
                                                   const CancellationToken& token) {
    // Read once into a local, so the check and the log lines below work on the same value.
    const std::optional<std::string> clientId = connection.ClientId();
    if (!clientId) {
        logger_.Debug(
            "Notification {NotificationType} not sent: the connected client has not identified itself yet.",
            notificationType);
        return false;
    }
    if (!connection.NotificationsEnabled()) {
        logger_.Trace(
            "Notification {NotificationType} not sent to client {ClientId}: notifications are not enabled "
            "for that "
            "connection.",
            notificationType, *clientId);
        return false;
    }
    // A new source per connection gives each client the full time-out: with the default 5000 ms,
    // three stalled clients can hold one SendAsync for about 15 s.
    CancellationTokenSource bounded = CancellationTokenSource::CreateLinkedTokenSource(token);
    bounded.CancelAfter(sendTimeout_);
    try {
        connection.WriteMessageAsync(notification, bounded.Token());
        return true;
    } catch (const OperationCanceledException&) {
        // The caller's cancellation and the time-out arrive as the same exception type, and only
        // the caller's own token tells them apart. Rethrowing also ends the loop in SendAsync, so
        // the remaining connections are not tried.
        if (token.IsCancellationRequested()) {
            throw;
        }
        logger_.Warning(
            "Notification {NotificationType} to client {ClientId} timed out after {TimeoutSeconds}s and was "
            "dropped.",
            notificationType, *clientId, std::chrono::duration<double>(sendTimeout_).count());
        return false;
    } catch (...) {
        logger_.Warning(std::current_exception(),
                        "Failed to send notification {NotificationType} to client {ClientId}.",
                        notificationType, *clientId);
        return false;
    }
}

bool SocketNotificationSink::SetEnabled(const std::optional<std::string>& clientId, bool enabled) {
    bool matched = false;
    for (const std::shared_ptr<INotificationConnection>& connection : Connections()) {
        // There is no break after a match, so connections that share an identifier are all
        // switched. An empty clientId matches nothing, not even a connection that has no
        // identifier yet.
        if (clientId && connection->ClientId() == *clientId) {
            connection->SetNotificationsEnabled(enabled);
            matched = true;
        }
    }
    if (!matched) {
        logger_.Warning(
            "Cannot change notification subscription: no connected client is using identifier {ClientId}.",
            clientId);
    }
    return matched;
}

void SocketNotificationSink::Register(std::shared_ptr<INotificationConnection> connection) {
    std::lock_guard lock(mutex_);
    // Compares the pointers, so two different connections with the same client identifier are both
    // kept.
    if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end()) {
        connections_.push_back(std::move(connection));
    }
}

void SocketNotificationSink::Unregister(const INotificationConnection& connection) {
    std::shared_ptr<INotificationConnection> removed;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(connections_.begin(), connections_.end(),
                                        [&](const auto& entry) { return entry.get() == &connection; });
        if (found == connections_.end()) {
            return;
        }
        // Moved out before the erase, which destroys the list's entry and invalidates the
        // iterator.
        removed = std::move(*found);
        connections_.erase(found);
    }
    // `removed` may be the last owner: it is released here, outside the lock.
}

std::vector<std::shared_ptr<INotificationConnection>> SocketNotificationSink::Connections() const {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released, and its shared_ptrs keep the connections alive
    // for the caller even if they are unregistered meanwhile.
    return connections_;
}

}  // namespace Lumiqhost::SocketServer
