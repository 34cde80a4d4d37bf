#pragma once

#include <memory>
#include <string_view>

#include "base/json/JsonValue.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"

namespace Lumiqhost::Command::Parser {

// Turns the parsed JSON object of one command into its typed request. `node` is the whole request
// object as received; `sourceText` the text it was parsed from (for the positions in error texts).
//
// TryParse returns true with a new request, or false with `message` null. Errors of the wire codec
// (Lumiq::Json::JsonReadException) and a parser's own errors are thrown, not caught. Parsers hold no
// mutable state: any thread, any number at once.
class ICommandParser {
  public:
    virtual ~ICommandParser() = default;

    // The command this parser serves.
    virtual LumiqServerApi::Abstraction::Enum::CmdType ParserType() const = 0;
    virtual bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                          std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& message) const = 0;
};

// The typed form, once per request type a parser produces.
template <class TRequest>
class ITypedCommandParser {
  public:
    virtual ~ITypedCommandParser() = default;

    virtual bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                          std::shared_ptr<const TRequest>& message) const = 0;
};

}  // namespace Lumiqhost::Command::Parser
