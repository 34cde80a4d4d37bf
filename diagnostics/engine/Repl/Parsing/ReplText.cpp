/*
 * Walks UTF-8 text one code point at a time and derives UTF-16 lengths, UTF-16 text and character
 * classes from it. NextCodePoint is the one place that decodes, so column counts and name
 * comparison treat malformed bytes alike.
 */
#include "diagnostics/engine/Repl/Parsing/ReplText.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "base/text/Utf8.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) noexcept {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // ASCII.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    const bool valid = Lumiq::Text::DecodeUtf8Sequence(text, i, length, codePoint);
    // Moves on for an invalid sequence too; the callers' loops end only because `i` advances.
    i += length;
    return valid ? codePoint : kReplacementCharacter;
}

std::size_t Utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // An "a" followed by U+1F600 takes 5 bytes but counts 3 units.
        units += NextCodePoint(text, i) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string utf16;
    // Enough for the whole result, as no character needs more UTF-16 units than UTF-8 bytes.
    utf16.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint32_t codePoint = NextCodePoint(text, i);
        if (codePoint > 0xFFFF) {
            utf16.push_back(static_cast<char16_t>(U16_LEAD(codePoint)));
            utf16.push_back(static_cast<char16_t>(U16_TRAIL(codePoint)));
        } else {
            utf16.push_back(static_cast<char16_t>(codePoint));
        }
    }
    return utf16;
}

bool IsLetter(std::uint32_t codePoint) noexcept {
    switch (u_charType(static_cast<UChar32>(codePoint))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

// Accepts decimal digits of other scripts too.
bool IsDecimalDigit(std::uint32_t codePoint) noexcept {
    return u_charType(static_cast<UChar32>(codePoint)) == U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
