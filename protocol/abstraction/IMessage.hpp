#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/abstraction/enum/CmdType.hpp"

namespace LumiqServerApi::Abstraction {

// What every request, response and notification offers: the client's identifier
// (absent when the wire held null), the client's sequence number and the command.
// Messages are immutable once made, so they may be shared between threads.
class IMessage {
  public:
    virtual ~IMessage() = default;

    virtual const std::optional<std::string>& ClientId() const = 0;
    virtual std::int32_t ClientSeqId() const = 0;
    virtual Enum::CmdType Cmd() const = 0;

  protected:
    IMessage() = default;
    IMessage(const IMessage&) = default;
    IMessage& operator=(const IMessage&) = default;
};

}  // namespace LumiqServerApi::Abstraction
