#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"

namespace Lumiqhost::Infrastructure::Command {

// One command handler as the command executor sees it: a request in, its response out. A handler
// instance serves one command on the thread that runs it and is destroyed afterwards.
//
// HandleAsync blocks until the response is ready; every wait inside it ends with
// Lumiq::Coord::OperationCanceledException when `token` is cancelled. Failures are exceptions; a
// refusal of the command is a response with CmdResult Error.
class ICommandHandler {
  public:
    virtual ~ICommandHandler() = default;

    virtual std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> HandleAsync(
        const LumiqServerApi::Abstraction::IMessage& request,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

// The typed form of a handler: TReq in, TResp out.
template <class TReq, class TResp>
class ITypedCommandHandler {
  public:
    virtual ~ITypedCommandHandler() = default;

    virtual std::shared_ptr<const TResp> HandleAsync(const TReq& request,
                                                     const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Infrastructure::Command
