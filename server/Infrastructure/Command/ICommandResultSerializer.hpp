#pragma once

#include <string>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/IMessage.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Writes a response or a notification as compact UTF-8 JSON of all its members, by the wire codec's
// table of its own type, appended to `output` (the caller frames and sends it).
//
// Throws std::logic_error "Refusing to serialize '<short name>' to the output stream: only command
// responses and notifications may be sent to the client." for any other message, std::logic_error
// "Message type '<short name>' is not registered in LumiqJsonContext." for a type the codec does not
// know, and Lumiq::Coord::OperationCanceledException when `token` is already cancelled; `output` is
// then unchanged. Stateless; any thread.
class ICommandResultSerializer {
  public:
    virtual ~ICommandResultSerializer() = default;

    virtual void SerializeAsync(std::string& output, const LumiqServerApi::Abstraction::IMessage& message,
                                const Lumiq::Coord::CancellationToken& token) const = 0;
};

}  // namespace Lumiqhost::Infrastructure::Command
