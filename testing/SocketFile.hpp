#pragma once

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Lumiq::Testing {

// A Unix socket bound (not listening) at `path` while the object lives: a file that exists but that no
// one can open as a file (open fails with ENXIO, for root too), where a test needs an unreadable
// file that file permissions cannot give. The constructor throws std::runtime_error when the socket
// cannot be made or bound (a path longer than a socket address holds included). For tests only; the
// socket file itself stays behind in the folder.
class SocketFile {
  public:
    explicit SocketFile(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot make a socket");
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        if (text.size() >= sizeof address.sun_path) {
            ::close(fd_);
            throw std::runtime_error("socket path too long: " + text);
        }
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot bind a socket at " + text);
        }
    }
    ~SocketFile() { ::close(fd_); }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

  private:
    int fd_;
};

}  // namespace Lumiq::Testing
