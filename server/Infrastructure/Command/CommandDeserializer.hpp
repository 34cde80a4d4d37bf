#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/JsonValue.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "server/Command/Parser/ICommandParser.hpp"
#include "server/Infrastructure/Command/ICommandDeserializer.hpp"

namespace Lumiqhost::Infrastructure::Command {

// The deserializer of the socket: parses the text as one JSON document, takes "Cmd" and "Type" with
// exact, case-sensitive member names, and hands the object to the parser of the command. "Type" is a
// MessageType member name in exact case, with white space around it allowed, or the decimal number of a
// member ("1"); only CommandRequest is accepted. A "Cmd" outside the command-name table, "UNKNOWN",
// "ERROR" and "notification" have no parser and give false.
//
// The constructor keys the parsers by ParserType and throws std::logic_error "Two parsers for command
// <wire text>." for a repeated one. See ICommandDeserializer for the rest.
class CommandDeserializer final : public ICommandDeserializer {
  public:
    explicit CommandDeserializer(
        std::vector<std::shared_ptr<const Lumiqhost::Command::Parser::ICommandParser>> parsers);

    bool TryDeserialize(std::string_view text,
                        std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& request) const override;

    std::shared_ptr<const LumiqServerApi::Response::ErrorMessageResponse> DeserializeAsErrorResponse(
        std::string_view text, std::string_view message) const override;

  private:
    std::unordered_map<LumiqServerApi::Abstraction::Enum::CmdType,
                       std::shared_ptr<const Lumiqhost::Command::Parser::ICommandParser>>
        parsers_;
};

}  // namespace Lumiqhost::Infrastructure::Command
