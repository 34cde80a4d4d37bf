/*
 * Turns a typed property name and an optional camera index into a description request, and logs
 * the answer as JSON. TryCreateCommand checks the words from left to right and fills the request
 * as its last step; HandleResponse deals with the answer that comes back.
 */
#include "server/InterActive/Command/PropertyDescInterActiveCommand.hpp"

#include <utility>

#include "protocol/json/PropertyDescriptionJsonConverter.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActivePropertyNames.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::PropertyDescRequest;

PropertyDescInterActiveCommand::PropertyDescInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"property_desc"}, "", std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {
    // The base gets an empty help text above; the real one is set here because it is joined at run
    // time with the list of names.
    SetHelpText("[property_desc] <property_name> <camera_index> {default = 0}\n  property_name: " +
                InterActivePropertyNames::SettableJsonNames());
}

bool PropertyDescInterActiveCommand::TryCreateCommand(const Words& words,
                                                      std::shared_ptr<const PropertyDescRequest>& request) {
    // "property_desc" alone is one word and is refused. The error text reads words.at(0), so the
    // list must hold at least the command word.
    if (words.size() < 2) {
        Log().Error("Property name is required for {CommandName} command", words.at(0));
        return false;
    }
    // The lookup is not limited to the names in the help text, so an unlisted get-only name can be
    // found too.
    const auto* propertyId = InterActivePropertyNames::FindByJsonName(words[1]);
    if (!propertyId) {
        Log().Error("Unknown property name: {PropertyName}", words[1]);
        return false;
    }
    // Word 2, after the name, is where the index is looked for. A failed lookup ends the command
    // without a further message from here.
    auto camera = TryResolveCamera(words, 2, InterActiveCameraLookup::kInvalidPropertyIndex);
    if (!camera) {
        return false;
    }
    // The camera is moved into the fields, so the local variable must not be used below this line.
    PropertyDescRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.PropertyId = propertyId;
    request = std::make_shared<const PropertyDescRequest>(std::move(fields));
    return true;
}

void PropertyDescInterActiveCommand::HandleResponse(
    const LumiqServerApi::Response::PropertyDescResponse& response) {
    if (response.CmdResult() != LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
        return;
    }
    Log().Information(
        "Property_Desc result:\n{Result}",
        InterActiveJson::Console()
            .Write<std::shared_ptr<const LumiqServerApi::Common::PropertyDescription>,
                   LumiqServerApi::Json::PropertyDescriptionJsonConverter>(response.PropertyDescription()));
}

}  // namespace Lumiqhost::InterActive::Command
