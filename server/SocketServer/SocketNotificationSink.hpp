#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "server/SocketServer/INotificationConnection.hpp"

namespace Lumiqhost::SocketServer {

// The registry of live connections that notifications can reach: a connection's handler registers
// itself when its processing starts and unregisters when it is disposed. Connections() hands out a
// copy, so a sender walks it without the lock while connections join and leave (a connection that
// left meanwhile fails its write like any other broken one). One instance per process in the
// server modes; any thread.
class SocketNotificationSink {
  public:
    // A connection registered twice is kept once.
    void Register(std::shared_ptr<INotificationConnection> connection);
    // Removing a connection that is not registered does nothing.
    void Unregister(const INotificationConnection& connection);
    std::vector<std::shared_ptr<INotificationConnection>> Connections() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<INotificationConnection>> connections_;  // guarded by mutex_
};

}  // namespace Lumiqhost::SocketServer
