/*
 * Decodes UTF-8 strictly and rebuilds broken text with the same decoder. The repair loop moves on
 * by the length the decoder reports, for valid and invalid input alike; that length is at least 1,
 * so the loop ends.
 */
#include "base/text/Utf8.hpp"

namespace Lumiq::Text {

bool DecodeUtf8Sequence(std::string_view text, std::size_t i, std::size_t& length, std::uint32_t& codePoint) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        length = 1;
        codePoint = b0;
        return true;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    std::uint32_t cp = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // The second byte is limited further here: below A0 after E0 is overlong, above 9F after
        // ED is a surrogate.
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // Below 90 after F0 is overlong; above 8F after F4 passes U+10FFFF.
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        length = 1;
        return false;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= text.size()) {
            length = k;
            return false;
        }
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
            // The byte that does not fit is not counted, so decoding resumes at it: E2 82 78 gives
            // length 2 and keeps the "x".
            length = k;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    length = need + 1;
    codePoint = cp;
    return true;
}

std::string RepairUtf8(std::string_view text) {
    if (IsValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (DecodeUtf8Sequence(text, i, length, codePoint)) {
            out.append(text.substr(i, length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += length;
    }
    return out;
}

}  // namespace Lumiq::Text
