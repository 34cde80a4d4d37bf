/*
 * Turns received text into a typed request in two stages: the text is parsed as JSON once, then
 * its Cmd and Type members decide which parser, if any, gets the parsed object. JSON that names no
 * usable command ends in false, while a Cmd or Type of the wrong kind ends in an exception. The
 * parser map is filled in the constructor and only read by the const methods.
 */
#include "server/Infrastructure/Command/CommandDeserializer.hpp"

#include <stdexcept>
#include <string>

#include "base/json/JsonEnum.hpp"
#include "base/json/JsonReadContext.hpp"
#include "base/json/JsonReader.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "server/Infrastructure/Command/StringExtensions.hpp"

namespace Lumiqhost::Infrastructure::Command {

namespace {

using Lumiq::Json::JsonKind;
using Lumiq::Json::JsonValue;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::CmdType;
using LumiqServerApi::Abstraction::Enum::MessageType;

// A Cmd of true is reported as type 'Boolean'. The text after the switch covers a value outside
// the listed kinds.
constexpr std::string_view KindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::Null:
            return "Null";
        case JsonKind::Bool:
            return "Boolean";
        case JsonKind::Number:
            return "Number";
        case JsonKind::String:
            return "String";
        case JsonKind::Array:
            return "Array";
        case JsonKind::Object:
            return "Object";
    }
    return "Undefined";
}

// The text of a member that must be a JSON string; another kind throws JsonReadException.
const std::string& MemberText(const JsonValue& value, std::string_view key, std::string_view sourceText) {
    if (!value.IsString()) {
        Lumiq::Json::JsonReadContext context(LumiqServerApi::Json::LumiqJsonContext::Default().Options(),
                                             sourceText);
        context.PushKey(key);
        context.FailAt(
            "The requested operation requires an element of type 'String', but the target element has "
            "type '" +
                std::string(KindName(value.Kind())) + "'.",
            value);
    }
    // The reference points into the parsed document and must not outlive it.
    return value.GetString();
}

// A MessageType member name in exact case, or a member's decimal number; white space around either.
std::optional<MessageType> ParseMessageType(std::string_view text) {
    text = Lumiq::Json::Detail::TrimJsonEnumText(text);
    // Names are tried before numbers. For " 1 ", trimming leaves "1", which matches no name, so
    // the second loop looks for the entry whose value is 1. A number without an entry gives
    // nullopt, not an unlisted enum value.
    for (const auto& entry : Lumiq::Json::JsonEnumTraits<MessageType>::kEntries) {
        if (entry.name == text) {
            return entry.value;
        }
    }
    if (auto number = Lumiq::Json::Detail::ParseEnumNumberText(text)) {
        for (const auto& entry : Lumiq::Json::JsonEnumTraits<MessageType>::kEntries) {
            if (static_cast<std::int32_t>(entry.value) == *number) {
                return entry.value;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

CommandDeserializer::CommandDeserializer(
    std::vector<std::shared_ptr<const Lumiqhost::Command::Parser::ICommandParser>> parsers) {
    for (auto& parser : parsers) {
        // Read before the move below, because emplace may empty the pointer even when it refuses a
        // repeated key, and the error text still needs the type.
        CmdType type = parser->ParserType();
        if (!parsers_.emplace(type, std::move(parser)).second) {
            const auto* entry = Lumiq::Json::JsonEnumTable<CmdType>::Instance().Find(type);
            throw std::logic_error(
                "Two parsers for command " +
                (entry ? std::string(entry->wireText) : std::to_string(static_cast<int>(type))) + ".");
        }
    }
}

bool CommandDeserializer::TryDeserialize(std::string_view text,
                                         std::shared_ptr<const IMessage>& request) const {
    // Cleared first so that an early return or a throw cannot leave the caller's previous request
    // in place.
    request = nullptr;
    const JsonValue document =
        Lumiq::Json::ParseJson(text, LumiqServerApi::Json::LumiqJsonContext::Default().Options().read);
    if (!document.IsObject()) {
        return false;
    }

    std::optional<CmdType> cmd;
    // A missing or null Cmd leaves cmd empty and an unknown name becomes 0; both give false below.
    // Type is read first all the same, so an unknown Cmd with a Type of 5 throws instead.
    if (const JsonValue* value = document.Find("Cmd"); value != nullptr && !value->IsNull()) {
        cmd = StringExtensions::TryGetCmdType(MemberText(*value, "Cmd", text))
                  .value_or(static_cast<CmdType>(0));
    }
    std::optional<MessageType> type;
    if (const JsonValue* value = document.Find("Type"); value != nullptr && !value->IsNull()) {
        type = ParseMessageType(MemberText(*value, "Type", text));
    }

    // An empty optional is unequal to CommandRequest, so a missing or unrecognised Type is refused
    // here too.
    if (type != MessageType::CommandRequest || !cmd || *cmd == static_cast<CmdType>(0)) {
        return false;
    }
    auto parser = parsers_.find(*cmd);
    if (parser == parsers_.end()) {
        return false;
    }
    return parser->second->TryParse(document, text, request);
}

std::shared_ptr<const LumiqServerApi::Response::ErrorMessageResponse>
CommandDeserializer::DeserializeAsErrorResponse(std::string_view text, std::string_view message) const {
    auto response = std::make_shared<LumiqServerApi::Response::ErrorMessageResponse>(
        LumiqServerApi::Response::ErrorMessageResponse::UnknownCommand(text));
    response->SetMessage(std::string(message));
    return response;
}

}  // namespace Lumiqhost::Infrastructure::Command
