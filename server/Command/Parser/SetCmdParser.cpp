/*
 * Reads a "set" command in two steps: first the "Key" member alone, then the whole object as the
 * request type that key selects. The IMessage overload of TryParse makes the choice and passes
 * through TryParseAs to one of the typed overloads, which share ReadAs. Key errors the codec
 * reports end as a log entry and false, while errors in the body of the chosen request pass to the
 * caller as exceptions. The only member used is the logger.
 */
#include "server/Command/Parser/SetCmdParser.hpp"

#include <stdexcept>
#include <string>

#include "base/json/JsonEnum.hpp"
#include "base/json/JsonReadContext.hpp"
#include "base/json/JsonWriter.hpp"
#include "protocol/abstraction/enum/SetKey.hpp"
#include "protocol/json/LumiqJsonContext.hpp"

namespace Lumiqhost::Command::Parser {

namespace {

using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::SetKey;
using LumiqServerApi::Request::SetFocusRequest;
using LumiqServerApi::Request::SetLvFocusRequest;
using LumiqServerApi::Request::SetLvPositionRequest;

// Uses the protocol's own write options, so a logged value looks as it would on the wire: the
// number 5 appears as 5, the string as "5" with its quotes.
std::string CompactJson(const Lumiq::Json::JsonValue& value) {
    Lumiq::Json::JsonWriter writer(LumiqServerApi::Json::LumiqJsonContext::Default().Options().write);
    writer.Value(value);
    return writer.Take();
}

// The whole object read as T by the wire codec.
template <class T>
bool ReadAs(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
            std::shared_ptr<const T>& message) {
    // Reading into a shared_ptr lets the codec answer with null, and that becomes false below, so
    // false and a null message go together.
    message =
        LumiqServerApi::Json::LumiqJsonContext::Default().Read<std::shared_ptr<const T>>(node, sourceText);
    return message != nullptr;
}

}  // namespace

// Bridges the typed overloads to the untyped one. The template can be defined in this .cpp because
// its only uses are in the switch below.
template <class T>
bool SetCmdParser::TryParseAs(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                              std::shared_ptr<const IMessage>& message) const {
    // The static type of this local picks the typed overload: a non-const reference to
    // shared_ptr<const T> cannot bind to the IMessage form, so the call does not recurse. If it
    // throws, the caller's message is left as it was.
    std::shared_ptr<const T> typed;
    bool parsed = TryParse(node, sourceText, typed);
    message = std::move(typed);
    return parsed;
}

bool SetCmdParser::TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                            std::shared_ptr<const IMessage>& message) const {
    // Cleared first, so the early returns and exceptions below leave no old request in the
    // caller's pointer.
    message = nullptr;
    const Lumiq::Json::JsonValue* keyValue = node.Find("Key");
    if (keyValue == nullptr || keyValue->IsNull()) {
        logger_.Error("Set command is missing 'Key' property.");
        return false;
    }

    SetKey key{};
    try {
        const auto& options = LumiqServerApi::Json::LumiqJsonContext::Default().Options();
        // The codec is called directly on one member here, so the read context has to be built by
        // hand and told which key it is in.
        Lumiq::Json::JsonReadContext context(options, sourceText);
        context.PushKey("Key");
        Lumiq::Json::JsonCodec<SetKey>::Read(*keyValue, key, context);
    } catch (const std::exception&) {
        // The refusal is the answer: logged here, reported to the caller as "not parsed".
        logger_.Error("Failed to deserialize 'Key' property value '{KeyValue}' to SetKey enum.",
                      CompactJson(*keyValue));
        return false;
    }

    // With "Key": 1 the value is LvFocus, so the whole object, "Key" included, is read as
    // SetLvFocusRequest. There is no default label, which lets compilers that check enum switches
    // point out a new SetKey without a case.
    switch (key) {
        case SetKey::LvPosition:
            return TryParseAs<SetLvPositionRequest>(node, sourceText, message);
        case SetKey::LvFocus:
            return TryParseAs<SetLvFocusRequest>(node, sourceText, message);
        case SetKey::Focus:
            return TryParseAs<SetFocusRequest>(node, sourceText, message);
    }
    // Stands outside the try block above, so it reaches the caller as an exception and is not
    // turned into false.
    throw std::invalid_argument("Unsupported SetKey value: " +
                                std::to_string(static_cast<std::int32_t>(key)));
}

// The typed overloads do not check "Key" themselves; a direct caller has already chosen the form.
bool SetCmdParser::TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                            std::shared_ptr<const SetFocusRequest>& message) const {
    return ReadAs(node, sourceText, message);
}

bool SetCmdParser::TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                            std::shared_ptr<const SetLvFocusRequest>& message) const {
    return ReadAs(node, sourceText, message);
}

bool SetCmdParser::TryParse(const Lumiq::Json::JsonValue& node, std::string_view sourceText,
                            std::shared_ptr<const SetLvPositionRequest>& message) const {
    return ReadAs(node, sourceText, message);
}

}  // namespace Lumiqhost::Command::Parser
