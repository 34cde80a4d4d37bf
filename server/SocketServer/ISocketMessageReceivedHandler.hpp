#pragma once

#include <string>

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::SocketServer {

// What the socket server's receive loop needs of a connection's handler: it hands over each framed
// message and, when the connection ends, disposes the handler. Both are called from the
// connection's receive thread only, ReceiveMessageAsync never after DisposeAsync.
class ISocketMessageReceivedHandler {
  public:
    virtual ~ISocketMessageReceivedHandler() = default;

    // Queues one message for the connection's processing; may wait (with the token) while the
    // queue is full. Throws OperationCanceledException when the token ends that wait.
    virtual void ReceiveMessageAsync(std::string message, const Lumiq::Coord::CancellationToken& token) = 0;
    // Ends the handler's processing and waits until it has ended. Called after the connection
    // token was cancelled.
    virtual void DisposeAsync() = 0;
};

}  // namespace Lumiqhost::SocketServer
