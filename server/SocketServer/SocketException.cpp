/*
 * Builds the text from the call's name and the system's message for the error number, and keeps
 * the number.
 */
#include "server/SocketServer/SocketException.hpp"

#include <system_error>

namespace Lumiqhost::SocketServer {

SocketException::SocketException(int errorCode, const std::string& operation)
    : std::runtime_error(operation + ": " + std::system_category().message(errorCode)),
      errorCode_(errorCode) {}

}  // namespace Lumiqhost::SocketServer
