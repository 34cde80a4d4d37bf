/*
 * Checks that a message may go to the client and is known to the codec, then writes it as JSON and
 * adds the text to the caller's string. The checks run before any writing, and the type checks
 * come before the cancellation check, so a wrong type is reported even when the token is
 * cancelled. The JSON is built in a separate writer and reaches the output last.
 */
#include "server/Infrastructure/Command/CommandResultSerializer.hpp"

#include <stdexcept>

#include "base/json/JsonWriter.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::Infrastructure::Command {

using LumiqServerApi::Json::LumiqJsonContext;

void CommandResultSerializer::SerializeAsync(std::string& output,
                                             const LumiqServerApi::Abstraction::IMessage& message,
                                             const Lumiq::Coord::CancellationToken& token) const {
    if (dynamic_cast<const LumiqServerApi::Abstraction::Response::ICommandResponse*>(&message) == nullptr &&
        dynamic_cast<const LumiqServerApi::Abstraction::Notification::NotificationBase*>(&message) ==
            nullptr) {
        throw std::logic_error("Refusing to serialize '" + MessageTypeNames::ShortName(message) +
                               "' to the output stream: only command responses and notifications may be sent "
                               "to the client.");
    }
    if (LumiqJsonContext::FindMessageTypeName(message) == nullptr) {
        throw std::logic_error("Message type '" + MessageTypeNames::ShortName(message) +
                               "' is not registered in LumiqJsonContext.");
    }
    token.ThrowIfCancellationRequested();
    const LumiqJsonContext& context = LumiqJsonContext::Default();
    // A throw while writing loses only the writer's text; output has not been touched yet.
    Lumiq::Json::JsonWriter writer(context.Options().write);
    context.WriteMessage(writer, message);
    if (output.empty()) {
        output = writer.Take();  // takes the written text over instead of copying it
    } else {
        // Text already in output stays in front of the new JSON.
        output += writer.Take();
    }
}

}  // namespace Lumiqhost::Infrastructure::Command
