/*
 * Builds a request for the current value of one property and logs the value as JSON when the
 * answer is Ok. Each check in TryCreateCommand returns early, so the output request is assigned
 * just when the name and the camera have both been found.
 */
#include "server/InterActive/Command/PropertyGetInterActiveCommand.hpp"

#include <utility>

#include "protocol/json/IPropertyValueJsonConverter.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActivePropertyNames.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::PropertyGetRequest;

PropertyGetInterActiveCommand::PropertyGetInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"property_get"}, "", std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {
    // Set in the body because the list of names is joined at run time; the base was given an empty
    // text.
    SetHelpText("[property_get] <property_name> <camera_id> {default = 0},\n  property_name: " +
                InterActivePropertyNames::AllJsonNames());
}

bool PropertyGetInterActiveCommand::TryCreateCommand(const Words& words,
                                                     std::shared_ptr<const PropertyGetRequest>& request) {
    if (words.size() < 2) {
        // Uses the word as typed for the message; at(0) needs a list that is not empty.
        Log().Error("Property name is required for {CommandName} command", words.at(0));
        return false;
    }
    // Letter case does not matter here, unlike in property_desc and property_set, which look up
    // the exact JsonName.
    const auto* propertyId = InterActivePropertyNames::FindIgnoringCase(words[1]);
    if (!propertyId) {
        Log().Error("Unknown property name: {PropertyName}", words[1]);
        return false;
    }
    // The name is checked first, so when both name and camera are wrong, the name is the one
    // reported here.
    auto camera = TryResolveCamera(words, 2, InterActiveCameraLookup::kInvalidPropertyIndex);
    if (!camera) {
        return false;
    }
    PropertyGetRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.PropertyId = propertyId;
    // The fields are moved into a const request, so they have to be complete before this line.
    request = std::make_shared<const PropertyGetRequest>(std::move(fields));
    return true;
}

void PropertyGetInterActiveCommand::HandleResponse(
    const LumiqServerApi::Response::PropertyGetResponse& response) {
    // A failed answer leaves here before its property value is read.
    if (response.CmdResult() != LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
        return;
    }
    Log().Information("Property_Get result:\n{Result}",
                      InterActiveJson::Console().Write(response.PropertyValue()));
}

}  // namespace Lumiqhost::InterActive::Command
