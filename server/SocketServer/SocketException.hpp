#pragma once

#include <stdexcept>
#include <string>

namespace Lumiqhost::SocketServer {

// A failed socket call: the operating system's error number and a text naming the call and the
// error ("bind 127.0.0.1:6000: Address already in use"). Thrown by TcpListener and SocketConnection.
class SocketException : public std::runtime_error {
  public:
    SocketException(int errorCode, const std::string& operation);

    // The errno value of the failed call.
    int ErrorCode() const noexcept { return errorCode_; }

  private:
    int errorCode_;
};

}  // namespace Lumiqhost::SocketServer
