#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/engine/Repl/Parsing/ReplToken.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// Splits one command line (UTF-8) into tokens in one pass: white space (the Unicode set) separates
// words; a word in double quotes or apostrophes is one quoted text, with the escapes \n \r \t and
// backslash before any other character giving that character; name=value is a named token whose value is
// the rest of the word or a quoted text right after the "=". Errors are texts for the caller to show:
// "unexpected quote at column <n>" (1-based, in UTF-16 units), "unterminated quoted string starting
// with <quote>", "invalid parameter name '<name>'". Static and pure; never throws for bad input.
class ReplCommandTokenizer {
  public:
    static bool TryTokenize(std::string_view line, std::vector<ReplToken>& tokens, std::string& error);

    // `position` enters at the opening quote (a byte offset) and leaves just after the closing quote.
    static bool TryReadQuoted(std::string_view line, std::size_t& position, std::string& text,
                              std::string& error);

    // A letter or "_", then letters, decimal digits and "_".
    static bool IsValidName(std::string_view text);
};

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
