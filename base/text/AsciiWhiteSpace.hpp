#pragma once
// Named sets of ASCII white space, and judging and trimming text by one of them, byte by byte: a byte
// outside ASCII is never white space here, so UTF-8 text keeps every multi-byte character. The Unicode
// set is in UnicodeWhiteSpace.hpp. Pure functions; any thread; header-only, so that the JSON layer can
// use them too.
#include <cstdint>
#include <string_view>

namespace Lumiq::Text {

// A set of ASCII characters, fixed when it is made; a byte outside ASCII is in no set.
class AsciiSet {
  public:
    constexpr explicit AsciiSet(std::string_view members) noexcept {
        for (const char member : members) {
            const auto byte = static_cast<unsigned char>(member);
            if (byte < 64) {
                low_ |= std::uint64_t{1} << byte;
            } else if (byte < 128) {
                high_ |= std::uint64_t{1} << (byte - 64);
            }
        }
    }

    constexpr bool Contains(char c) const noexcept {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 64) {
            return ((low_ >> byte) & 1) != 0;
        }
        return byte < 128 && ((high_ >> (byte - 64)) & 1) != 0;
    }

  private:
    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

// Space, tab, line feed, vertical tab, form feed and carriage return: what std::isspace takes in the "C"
// locale.
inline constexpr AsciiSet kAsciiWhiteSpace{" \t\n\v\f\r"};

// Space, tab, line feed and carriage return: the white space of the JSON grammar (no vertical tab, no
// form feed).
inline constexpr AsciiSet kJsonWhiteSpace{" \t\n\r"};

constexpr bool IsAsciiWhiteSpace(char c, const AsciiSet& set = kAsciiWhiteSpace) noexcept {
    return set.Contains(c);
}

// `text` without the white space of `set` at its start.
constexpr std::string_view TrimAsciiWhiteSpaceStart(std::string_view text,
                                                    const AsciiSet& set = kAsciiWhiteSpace) noexcept {
    while (!text.empty() && set.Contains(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// `text` without the white space of `set` at its end.
constexpr std::string_view TrimAsciiWhiteSpaceEnd(std::string_view text,
                                                  const AsciiSet& set = kAsciiWhiteSpace) noexcept {
    while (!text.empty() && set.Contains(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// `text` without the white space of `set` at either end.
constexpr std::string_view TrimAsciiWhiteSpace(std::string_view text,
                                               const AsciiSet& set = kAsciiWhiteSpace) noexcept {
    return TrimAsciiWhiteSpaceEnd(TrimAsciiWhiteSpaceStart(text, set), set);
}

// True when `text` is empty or holds only white space of `set`.
constexpr bool IsAsciiBlank(std::string_view text, const AsciiSet& set = kAsciiWhiteSpace) noexcept {
    return TrimAsciiWhiteSpaceStart(text, set).empty();
}

}  // namespace Lumiq::Text
