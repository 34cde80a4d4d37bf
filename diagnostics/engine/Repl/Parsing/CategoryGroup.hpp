#pragma once

#include <string>
#include <vector>

#include "diagnostics/engine/Repl/Parsing/MethodEntry.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// The methods of one category as the REPL lists them: ordered by method name (ordinal). Immutable value.
struct CategoryGroup {
    std::string Name;
    std::vector<MethodEntry> Methods;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
