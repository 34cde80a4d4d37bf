#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "server/InterActive/Command/InterActiveArguments.hpp"

namespace Lumiqhost::InterActive::Command {

// One console command: the first words it answers to, its line of the help listing, how its words
// become the request a socket client would send, and what it prints of the answer.
//
// Used by the console worker's thread, one line at a time. TryCreateCommand logs why it refuses and then
// creates nothing (and takes no sequence number); it throws nothing of its own. HandleResponse only logs.
class IInterActiveCommandBase {
  public:
    virtual ~IInterActiveCommandBase() = default;

    virtual const std::string& HelpText() const = 0;
    virtual const std::vector<std::string>& CommandNames() const = 0;
    virtual bool TryCreateCommand(const Words& words,
                                  std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& request) = 0;
    virtual void HandleResponse(const LumiqServerApi::Abstraction::Response::ICommandResponse& response) = 0;
};

}  // namespace Lumiqhost::InterActive::Command
