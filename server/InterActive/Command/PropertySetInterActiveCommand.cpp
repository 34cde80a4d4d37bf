/*
 * Parses a property name, a value and an optional camera index into a request that changes the
 * property. The name must lead to a settable property, and the value is stored either as a number
 * or as text, decided by whether it parses as an integer. The camera comes last, and the request
 * is assigned once every check has passed.
 */
#include "server/InterActive/Command/PropertySetInterActiveCommand.hpp"

#include <optional>
#include <utility>

#include "protocol/common/PropertyValue.hpp"
#include "server/InterActive/Command/InterActivePropertyNames.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Abstraction::PropertyIdType;
using LumiqServerApi::Common::PropertyValue;
using LumiqServerApi::Request::PropertySetRequest;

PropertySetInterActiveCommand::PropertySetInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"property_set"}, "", std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {
    SetHelpText(
        "[property_set] <property_name> <property_value> <camera_id> {default = 0},\n  property_name: " +
        InterActivePropertyNames::SettableJsonNames());
}

bool PropertySetInterActiveCommand::TryCreateCommand(const Words& words,
                                                     std::shared_ptr<const PropertySetRequest>& request) {
    // The value is required, so a line with just the name is refused, and the camera index can
    // first appear as word 3.
    if (words.size() < 3) {
        Log().Error("Property name and value are required for {CommandName} command", words.at(0));
        return false;
    }
    const PropertyIdType* found = InterActivePropertyNames::FindByJsonName(words[1]);
    if (!found) {
        Log().Error("Unknown property name: {PropertyName}", words[1]);
        return false;
    }
    // The lookup can also return a get-only property. The cast yields null for those, which keeps
    // them out of a set request.
    const auto* settable = dynamic_cast<const PropertyIdType::Settable*>(found);
    if (!settable) {
        Log().Error("Property ID type is not settable");
        return false;
    }
    PropertyValue::Fields value;
    // The flags follow the chosen slot: "100" gives the number 100 with flags true, false, while
    // "auto" gives the text with false, true. Test the optional itself, not the number, so that
    // "0" still counts as a number.
    if (const std::optional<std::int64_t> number = InterActiveArguments::TryParseInt64(words[2])) {
        value = PropertyValue::Fields{*number, std::nullopt, true, false};
    } else {
        value = PropertyValue::Fields{std::nullopt, words[2], false, true};
    }
    auto camera = TryResolveCamera(words, 3, InterActiveCameraLookup::kInvalidPropertyIndex);
    if (!camera) {
        return false;
    }
    // Takes over the camera; the property pointer set next is the settable one from the cast, not
    // the general one.
    PropertySetRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.PropertyId = settable;
    fields.PropertyValue = std::make_shared<const PropertyValue>(std::move(value));
    request = std::make_shared<const PropertySetRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
