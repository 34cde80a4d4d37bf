#pragma once

#include <optional>
#include <string>

#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"

namespace LumiqServerApi::Abstraction::Response {

// Every response: whether the command did its work, and the outcome in words.
class ICommandResponse : public IMessage {
  public:
    virtual Enum::CmdResultType CmdResult() const = 0;
    virtual const std::optional<std::string>& Message() const = 0;
};

}  // namespace LumiqServerApi::Abstraction::Response
