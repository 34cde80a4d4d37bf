#pragma once
// The Unicode White_Space set, and judging and trimming UTF-8 text by it. An invalid UTF-8 byte is never
// white space and is never split from its neighbours: trimming stops at it. The ASCII sets are in
// AsciiWhiteSpace.hpp. Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Lumiq::Text {

// The Unicode White_Space set (tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). Not in it: U+180E, U+200B, U+2060, U+FEFF.
bool IsUnicodeWhiteSpace(std::uint32_t codePoint) noexcept;

// The byte length of the white-space character that starts at `utf8[i]` (i < utf8.size()), or 0 when the
// character there is something else or no valid UTF-8.
std::size_t UnicodeWhiteSpaceLengthAt(std::string_view utf8, std::size_t i) noexcept;

// True when `utf8` is empty or holds only white space.
bool IsUnicodeBlank(std::string_view utf8) noexcept;

// `utf8` without the white space at its start.
std::string_view TrimUnicodeWhiteSpaceStart(std::string_view utf8) noexcept;

// `utf8` without the white space at its end.
std::string_view TrimUnicodeWhiteSpaceEnd(std::string_view utf8) noexcept;

// `utf8` without the white space at either end.
std::string_view TrimUnicodeWhiteSpace(std::string_view utf8) noexcept;

}  // namespace Lumiq::Text
