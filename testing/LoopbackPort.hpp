#pragma once
// Loopback ports for tests that start a server: one held by the test, or one that was free a moment ago.

#include <cstdint>

namespace Lumiq::Testing {

// A listener on 127.0.0.1 at a port the system chose; the port stays taken while the object lives.
// Construction throws std::runtime_error when no port can be bound. One thread uses it.
class TakenLoopbackPort {
  public:
    TakenLoopbackPort();
    ~TakenLoopbackPort();
    TakenLoopbackPort(const TakenLoopbackPort&) = delete;
    TakenLoopbackPort& operator=(const TakenLoopbackPort&) = delete;

    std::uint16_t Port() const noexcept { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port that was free when the call returned (another process may take it later).
std::uint16_t FreeLoopbackPort();

}  // namespace Lumiq::Testing
