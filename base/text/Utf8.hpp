#pragma once
// UTF-8 checks shared by the JSON reader and writer and by every place that turns outside
// bytes into text. Surrogate code points (ED A0..BF ..) and overlong forms are invalid.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Lumiq::Text {

// Decodes the sequence that starts at text[i] (i < text.size()). A valid sequence sets
// `length` to its bytes and `codePoint` to its value; an invalid one sets `length` to its
// maximal invalid subpart (at least one byte), the bytes that one U+FFFD stands for.
bool DecodeUtf8Sequence(std::string_view text, std::size_t i, std::size_t& length, std::uint32_t& codePoint);

// Inline, because the JSON reader checks every key and text with it: ASCII is checked here,
// eight bytes at a time, and only other bytes go through DecodeUtf8Sequence.
inline bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (!DecodeUtf8Sequence(text, i, length, codePoint)) {
            return false;
        }
        i += length;
    }
    return true;
}

// `text` with every maximal invalid subpart replaced by U+FFFD; valid text comes back as it is.
std::string RepairUtf8(std::string_view text);

}  // namespace Lumiq::Text
