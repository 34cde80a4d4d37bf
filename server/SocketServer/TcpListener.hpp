#pragma once

#include <cstdint>
#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "server/SocketServer/Impl/SocketWaiter.hpp"
#include "server/SocketServer/SocketConnection.hpp"

namespace Lumiqhost::SocketServer {

// A TCP listener on the IPv4 loopback address 127.0.0.1 only, with SO_REUSEADDR. Port 0 binds a
// free port (LocalPort tells which). Started by the thread that starts the socket server, then used
// by its accept thread alone; Stop may also be called from the destructor.
//
// AcceptAsync waits with a token (poll on the listening socket and on an eventfd the token's
// callback wakes); a cancellation throws OperationCanceledException. Socket errors, including a
// failed bind or listen, throw SocketException with the call's errno.
class TcpListener {
  public:
    explicit TcpListener(std::uint16_t port);
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener();

    // Creates, binds and starts listening; the system lowers the backlog to its own maximum.
    void Start(int backlog);
    std::uint16_t LocalPort() const;
    std::shared_ptr<SocketConnection> AcceptAsync(const Lumiq::Coord::CancellationToken& token);
    // Closes the listening socket; a later Start opens a new one.
    void Stop() noexcept;

  private:
    const std::uint16_t port_;
    int descriptor_ = -1;
    Impl::SocketWaiter waiter_;
};

}  // namespace Lumiqhost::SocketServer
