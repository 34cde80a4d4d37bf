#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/json/JsonValue.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/SetKey.hpp"
#include "protocol/json/LumiqJsonContext.hpp"

namespace LumiqServerApi::Json {

// Reads incoming requests: picks the request type by the exact "Cmd" text and
// reads it with a codec instance (LumiqJsonContext::Default() unless given). For
// "set" the form is chosen by "Key", read first with the SetKey codec. Every
// failure throws Lumiq::Json::JsonReadException; the caller answers it with the
// 9961 error response. Stateless; safe from any thread.
class CommandRequestReader {
  public:
    // Whether a request type exists for the command.
    static bool HasRequestType(Abstraction::Enum::CmdType cmd);

    // The "Key" of a "set" message object: the member matched as the codec matches
    // keys, read by the SetKey codec; it must name one of the three forms.
    static Abstraction::Enum::SetKey ReadSetKey(
        const Lumiq::Json::JsonValue& message, std::string_view sourceText = {},
        const LumiqJsonContext& context = LumiqJsonContext::Default());

    // The typed request for `cmd` read from a parsed message object.
    static std::shared_ptr<const Abstraction::IMessage> Read(
        Abstraction::Enum::CmdType cmd, const Lumiq::Json::JsonValue& message,
        std::string_view sourceText = {}, const LumiqJsonContext& context = LumiqJsonContext::Default());

    // The whole path from a frame's text: parse, require a JSON object whose
    // "Type" is "CommandRequest", take the command whose wire text equals "Cmd"
    // exactly, then Read.
    static std::shared_ptr<const Abstraction::IMessage> ReadFrame(
        std::string_view frameText, const LumiqJsonContext& context = LumiqJsonContext::Default());
};

}  // namespace LumiqServerApi::Json
