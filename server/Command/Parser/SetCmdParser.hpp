#pragma once

#include <memory>
#include <string_view>

#include "base/json/JsonValue.hpp"
#include "base/log/Logger.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "server/Command/Parser/ICommandParser.hpp"

namespace Lumiqhost::Command::Parser {

// The parser of "set": the member "Key" (exact letter case), read with the codec's SetKey reading,
// chooses SetLvPositionRequest ("lv_position", 0), SetLvFocusRequest ("lv_focus", 1) or SetFocusRequest
// ("focus", 2), which is then read from the whole object.
//
// A missing or null "Key" logs Error "Set command is missing 'Key' property." and gives false; a "Key"
// the SetKey reading refuses logs Error "Failed to deserialize 'Key' property value '{KeyValue}' to SetKey
// enum." with the value as compact JSON (a string keeps its quotes) and gives false. A number the
// reading accepts but that names no form (7) throws std::invalid_argument "Unsupported SetKey value: 7".
// Codec errors of the chosen request type are thrown. Any thread.
class SetCmdParser final : public ICommandParser,
                           public ITypedCommandParser<LumiqServerApi::Request::SetFocusRequest>,
                           public ITypedCommandParser<LumiqServerApi::Request::SetLvFocusRequest>,
                           public ITypedCommandParser<LumiqServerApi::Request::SetLvPositionRequest> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.Parser.SetCmdParser";

    explicit SetCmdParser(Lumiq::Log::Logger logger) : logger_(std::move(logger)) {}

    LumiqServerApi::Abstraction::Enum::CmdType ParserType() const override {
        return LumiqServerApi::Abstraction::Enum::CmdType::Set;
    }

    bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                  std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& message) const override;

    bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                  std::shared_ptr<const LumiqServerApi::Request::SetFocusRequest>& message) const override;
    bool TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                  std::shared_ptr<const LumiqServerApi::Request::SetLvFocusRequest>& message) const override;
    bool TryParse(
        const Lumiq::Json::JsonValue& node, std::string_view sourceText,
        std::shared_ptr<const LumiqServerApi::Request::SetLvPositionRequest>& message) const override;

  private:
    template <class T>
    bool TryParseAs(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                    std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& message) const;

    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Command::Parser
