#pragma once

#include <optional>
#include <string>

#include "diagnostics/contract/json/OrderedMap.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// One method of the REPL catalogue: its name and its parameter schema (name -> type text, in the
// handler's order), none for a method without parameters. Immutable value.
struct MethodEntry {
    std::string Method;
    std::optional<Contracts::Json::OrderedMap<std::string>> Schema;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
