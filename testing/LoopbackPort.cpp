/*
 * Lets the kernel pick a loopback port by binding a listener, which either holds the port or is
 * dropped at once.
 */
#include "testing/LoopbackPort.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Lumiq::Testing {

TakenLoopbackPort::TakenLoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Zeroing leaves sin_port 0, so bind picks a free port; getsockname then writes its number
    // here.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when the constructor throws.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::runtime_error("cannot bind a loopback port");
    }
    port_ = ntohs(address.sin_port);
}

TakenLoopbackPort::~TakenLoopbackPort() {
    ::close(fd_);
}

std::uint16_t FreeLoopbackPort() {
    // The temporary closes its socket once Port() has been copied out.
    return TakenLoopbackPort().Port();
}

}  // namespace Lumiq::Testing
