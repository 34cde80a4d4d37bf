#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lumiqhost::Diagnostics::Repl::Parsing {

// Character rules of the REPL's command language over UTF-8 text. Positions and lengths that people
// see (error columns) and edit distances count UTF-16 code units, as the method names and columns of
// the diagnostics tools always have. Letter and digit categories are ICU's (u_charType). An invalid
// UTF-8 sequence counts as one U+FFFD. Pure functions; any thread.

// The code point at byte `i` (i < text.size()); `i` moves past it.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) noexcept;

// UTF-16 code units of `text`.
std::size_t Utf16Length(std::string_view text) noexcept;

// `text` as UTF-16 (invalid sequences as U+FFFD).
std::u16string ToUtf16(std::string_view text);

// Unicode categories Lu, Ll, Lt, Lm, Lo.
bool IsLetter(std::uint32_t codePoint) noexcept;
// Unicode category Nd.
bool IsDecimalDigit(std::uint32_t codePoint) noexcept;

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
