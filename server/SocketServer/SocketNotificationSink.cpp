#include "server/SocketServer/SocketNotificationSink.hpp"

#include <algorithm>

namespace Lumiqhost::SocketServer {

void SocketNotificationSink::Register(std::shared_ptr<INotificationConnection> connection) {
    std::lock_guard lock(mutex_);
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
        removed = std::move(*found);
        connections_.erase(found);
    }
    // `removed` may be the last owner: it is released here, outside the lock.
}

std::vector<std::shared_ptr<INotificationConnection>> SocketNotificationSink::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

}  // namespace Lumiqhost::SocketServer
