#pragma once

#include <string>
#include <string_view>

#include "protocol/abstraction/PropertyIdType.hpp"

namespace Lumiqhost::InterActive::Command {

// The property ids as the property console commands name them. Stateless; safe from any thread.
struct InterActivePropertyNames {
    // The JsonNames of the settable ids, in their set's order, joined with "|".
    static std::string SettableJsonNames();
    // The JsonNames of every id: settable, then get-only, then get-only text, joined with "|".
    static std::string AllJsonNames();

    // The id of any set whose JsonName is exactly `name`, or null.
    static const LumiqServerApi::Abstraction::PropertyIdType* FindByJsonName(std::string_view name);
    // The first id, settable, then get-only, then get-only text, whose JsonName or else Name equals
    // `name` in any letter case, or null.
    static const LumiqServerApi::Abstraction::PropertyIdType* FindIgnoringCase(std::string_view name);
};

}  // namespace Lumiqhost::InterActive::Command
