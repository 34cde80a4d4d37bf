/*
 * Lists property ids by name and finds them again from what was typed. The separate id sets are
 * merged once into a single list, which serves both the full listing and the search that ignores
 * case, so the listing order is also the search order. The exact search does not use that list but
 * asks the Canon property id helper.
 */
#include "server/InterActive/Command/InterActivePropertyNames.hpp"

#include <span>
#include <vector>

#include "base/text/AsciiCase.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "server/InterActive/Command/InterActiveArguments.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Abstraction::PropertyIdType;

namespace {

// Id is deduced from the span, so each set must be passed as a span itself; the insert converts
// its elements to the common const PropertyIdType* of the merged list.
template <class Id>
void Append(std::vector<const PropertyIdType*>& ids, std::span<const Id* const> set) {
    ids.insert(ids.end(), set.begin(), set.end());
}

// Settable, then get-only, then get-only text.
const std::vector<const PropertyIdType*>& AllIds() {
    // The list holds plain pointers and lives until the program ends, so the ids it points to must
    // stay valid just as long.
    static const std::vector<const PropertyIdType*> ids = [] {
        std::vector<const PropertyIdType*> all;
        Append(all, PropertyIdType::Settable::All());
        Append(all, PropertyIdType::GetOnly::All());
        Append(all, PropertyIdType::GetOnlyString::All());
        return all;
    }();
    return ids;
}

template <class Range>
std::string JoinJsonNames(const Range& ids) {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const PropertyIdType* id : ids) {
        names.push_back(id->JsonName());
    }
    return InterActiveArguments::Join(names, "|");
}

}  // namespace

std::string InterActivePropertyNames::SettableJsonNames() {
    return JoinJsonNames(PropertyIdType::Settable::All());
}

std::string InterActivePropertyNames::AllJsonNames() {
    return JoinJsonNames(AllIds());
}

const PropertyIdType* InterActivePropertyNames::FindByJsonName(std::string_view name) {
    return Canon::Values::Prop::EdsPropertyIdHelper::TryGetPropertyIdType(name);
}

const PropertyIdType* InterActivePropertyNames::FindIgnoringCase(std::string_view name) {
    for (const PropertyIdType* id : AllIds()) {
        // Both names of one id are tested before the next id, so an earlier id that matches by
        // Name wins over a later one that matches by JsonName.
        if (Lumiq::Text::EqualsIgnoreCaseAscii(id->JsonName(), name) ||
            Lumiq::Text::EqualsIgnoreCaseAscii(id->Name(), name)) {
            return id;
        }
    }
    return nullptr;
}

}  // namespace Lumiqhost::InterActive::Command
