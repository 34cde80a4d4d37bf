/*
 * Finds control characters byte by byte and copies the text between them in whole runs, with an
 * escape in place of each control. The search for controls and the yes-or-no check share one
 * length function, so they agree on what counts as a control.
 */
#include "base/text/VisibleControls.hpp"

#include <cstddef>

namespace Lumiq::Text {
namespace {

// The length of the control character at `text[i]` (1 for C0 and DEL, 2 for a UTF-8 C1), or 0.
std::size_t ControlLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
        return 1;
    }
    // The bounds check covers a C2 that is the last byte. C2 A0 (U+00A0) is already past the C1
    // range and is kept.
    if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            return 2;
        }
    }
    return 0;
}

void AppendEscape(std::string& out, unsigned int codePoint) {
    switch (codePoint) {
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            break;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u00";
    out += kHex[(codePoint >> 4) & 0xF];
    out += kHex[codePoint & 0xF];
}

}  // namespace

void AppendWithVisibleControls(std::string& out, std::string_view text) {
    // The first byte not yet copied to `out`; bytes from here to `i` hold no control.
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = ControlLength(text, i);
        if (length == 0) {
            // One byte is enough even inside a multi-byte character: its continuation bytes are 80
            // to BF, so none is taken for a C0 control, DEL or C2.
            ++i;
            continue;
        }
        out.append(text.substr(plainStart, i - plainStart));
        // A C1 control U+0080..U+009F is C2 followed by its own code point's byte.
        AppendEscape(out, static_cast<unsigned char>(text[i + length - 1]));
        i += length;
        plainStart = i;
    }
    out.append(text.substr(plainStart));
}

std::string WithVisibleControls(std::string_view text) {
    std::string out;
    // A lower bound only: each escape is longer than the control it replaces.
    out.reserve(text.size());
    AppendWithVisibleControls(out, text);
    return out;
}

bool HasControlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ControlLength(text, i) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace Lumiq::Text
