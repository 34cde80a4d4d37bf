#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Lumiqhost::Diagnostics::Repl::Parsing {

enum class ReplTokenKind : std::uint8_t { Bareword = 0, Named = 1 };

// One token of a command line. Three shapes: an unquoted word (Bareword, Name and Value both the word),
// a quoted text (Bareword, no Name, Value the text with escapes resolved) and name=value (Named). Only
// an unquoted word has a Name as a Bareword, which is what lets it name a method. Immutable value.
struct ReplToken {
    ReplTokenKind Kind = ReplTokenKind::Bareword;
    std::optional<std::string> Name;
    std::optional<std::string> Value;

    bool operator==(const ReplToken&) const = default;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
