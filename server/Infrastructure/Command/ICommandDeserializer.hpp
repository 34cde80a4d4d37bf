#pragma once

#include <memory>
#include <string_view>

#include "protocol/abstraction/IMessage.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Turns a received text into a typed request, or into the error response for input that names no
// usable command. Stateless after construction; any number of threads at once.
class ICommandDeserializer {
  public:
    virtual ~ICommandDeserializer() = default;

    // True with the request when the text is a JSON object whose "Type" is CommandRequest and whose
    // "Cmd" names a command with a parser that reads it; false with `request` null otherwise. Throws
    // Lumiq::Json::JsonReadException for text that is not JSON and for a "Cmd" or "Type" that is not a
    // JSON string; parser and codec errors pass through.
    virtual bool TryDeserialize(
        std::string_view text,
        std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& request) const = 0;

    // The ErrNo 9961 answer to `text`, with `message` as its Message. Never fails.
    virtual std::shared_ptr<const LumiqServerApi::Response::ErrorMessageResponse> DeserializeAsErrorResponse(
        std::string_view text, std::string_view message) const = 0;
};

}  // namespace Lumiqhost::Infrastructure::Command
