#pragma once

#include <string_view>

namespace Lumiqhost::Diagnostics::Repl {

// Which lines of the REPL and of scripts are skipped: on already trimmed text, the empty text, a "#"
// comment and a "//" comment. Pure; any thread.
class ReplLineClassifier {
  public:
    static bool IsIgnorable(std::string_view text) noexcept {
        return text.empty() || text.starts_with('#') || text.starts_with("//");
    }
};

}  // namespace Lumiqhost::Diagnostics::Repl
