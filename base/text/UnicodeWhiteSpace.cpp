/*
 * Judges and trims white space a whole character at a time, so a multi-byte blank is taken off
 * complete or not at all. Trimming at the start steps forward by the length each blank reports;
 * trimming at the end first looks back for a likely character start, then has the same length
 * check confirm it. The trims return views into the caller's bytes, so a result lasts only as long
 * as those bytes.
 */
#include "base/text/UnicodeWhiteSpace.hpp"

#include "base/text/Utf8.hpp"

namespace Lumiq::Text {

namespace {

// The start of the last character before `end` (a UTF-8 lead byte or an invalid byte).
std::size_t PreviousCharacterStart(std::string_view utf8, std::size_t end) noexcept {
    std::size_t start = end - 1;
    // Steps back over continuation bytes (10xxxxxx), at most three, because no UTF-8 sequence is
    // longer than four bytes. For text ending in E2 80 80 it passes both 80s and stops at E2.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

}  // namespace

bool IsUnicodeWhiteSpace(std::uint32_t codePoint) noexcept {
    switch (codePoint) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

std::size_t UnicodeWhiteSpaceLengthAt(std::string_view utf8, std::size_t i) noexcept {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
        return IsUnicodeWhiteSpace(byte) ? 1 : 0;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // A broken sequence reports 0, which is what makes both trims stop at it.
    if (!Lumiq::Text::DecodeUtf8Sequence(utf8, i, length, codePoint)) {
        return 0;
    }
    return IsUnicodeWhiteSpace(codePoint) ? length : 0;
}

bool IsUnicodeBlank(std::string_view utf8) noexcept {
    return TrimUnicodeWhiteSpaceStart(utf8).empty();
}

std::string_view TrimUnicodeWhiteSpaceStart(std::string_view utf8) noexcept {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const std::size_t length = UnicodeWhiteSpaceLengthAt(utf8, begin);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    return utf8.substr(begin);
}

std::string_view TrimUnicodeWhiteSpaceEnd(std::string_view utf8) noexcept {
    std::size_t end = utf8.size();
    while (end > 0) {
        const std::size_t start = PreviousCharacterStart(utf8, end);
        // The blank must reach exactly to `end`. In 20 80 the step back lands on the space, whose
        // length 1 is not 2, so the stray 80 stays and ends the trim.
        if (UnicodeWhiteSpaceLengthAt(utf8, start) != end - start) {
            break;
        }
        end = start;
    }
    return utf8.substr(0, end);
}

std::string_view TrimUnicodeWhiteSpace(std::string_view utf8) noexcept {
    return TrimUnicodeWhiteSpaceEnd(TrimUnicodeWhiteSpaceStart(utf8));
}

}  // namespace Lumiq::Text
