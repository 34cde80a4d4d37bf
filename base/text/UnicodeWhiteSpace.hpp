#pragma once

#include <cstdint>
#include <string_view>

namespace Lumiq::Text {

// The Unicode White_Space set (tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000): what the diagnostics front ends count as blank.
bool IsUnicodeWhiteSpace(std::uint32_t codePoint) noexcept;

// True when `utf8` is empty or holds only white space; an invalid byte is not white space.
bool IsBlank(std::string_view utf8) noexcept;

// `utf8` without leading and trailing white space.
std::string_view TrimWhiteSpace(std::string_view utf8) noexcept;

}  // namespace Lumiq::Text
