#pragma once

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::SocketServer::Impl {

// The wait on a socket that a token can end: poll on the socket and on an eventfd of its own that
// the token's callback wakes. One waiter at a time per instance; the owner keeps one per direction.
// Creation and a failed poll throw SocketException; a cancellation throws OperationCanceledException.
class SocketWaiter {
  public:
    SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;
    ~SocketWaiter();

    // Returns once `descriptor` reports one of `events` (or an error or hang-up, which the next
    // socket call will report).
    void WaitReady(int descriptor, short events, const Lumiq::Coord::CancellationToken& token);

  private:
    int wake_;
};

}  // namespace Lumiqhost::SocketServer::Impl
