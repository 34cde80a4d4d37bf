#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace Lumiqhost::Infrastructure::Command {

// The one way to run a command, shared by the socket connection and the console: the handler for the
// request's own type, made for this command alone and destroyed when it ends.
//
// ExecuteAsync blocks the calling thread until the handler has answered. It throws
//  - Lumiq::Coord::OperationCanceledException when `token` is cancelled before the handler runs, or when
//    the handler's own wait ends by a cancellation (the caller's time-out is a cancellation of `token`);
//  - std::logic_error "No handler found for command type <full name>" for a request type without a
//    handler, "Handler for command type <full name> is not registered." when the handler cannot be made;
//  - whatever the handler throws, unchanged.
// Every other answer, refusals included, is the response. Any number of threads may call it at once.
class ICommandExecutor {
  public:
    virtual ~ICommandExecutor() = default;

    virtual std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> ExecuteAsync(
        const LumiqServerApi::Abstraction::IMessage& request,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Infrastructure::Command
