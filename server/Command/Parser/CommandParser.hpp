#pragma once

#include <memory>
#include <string_view>

#include "base/json/JsonValue.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/json/CommandRequestReader.hpp"
#include "server/Command/Parser/ICommandParser.hpp"

namespace Lumiqhost::Command::Parser {

// The parser of one request type; its command is TRequest::kCmd. It reads the request with the wire
// codec's reader of that command (LumiqJsonContext::Default()) and adds no check of its own: what the
// codec accepts for TRequest, it returns; a message of another type gives false. See ICommandParser.
template <class TRequest>
class CommandParser final : public ICommandParser, public ITypedCommandParser<TRequest> {
  public:
    LumiqServerApi::Abstraction::Enum::CmdType ParserType() const override { return TRequest::kCmd; }

    bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                  std::shared_ptr<const TRequest>& message) const override {
        message = std::dynamic_pointer_cast<const TRequest>(
            LumiqServerApi::Json::CommandRequestReader::Read(TRequest::kCmd, node, sourceText));
        return message != nullptr;
    }

    bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                  std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& message) const override {
        std::shared_ptr<const TRequest> typed;
        bool parsed = TryParse(node, sourceText, typed);
        message = std::move(typed);
        return parsed;
    }
};

}  // namespace Lumiqhost::Command::Parser
