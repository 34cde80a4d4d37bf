#include "photogrammetry/JsonHelpers.hpp"

#include <cstddef>

namespace Meshfold {

namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 when none starts there.
size_t ValidSequenceLength(std::string_view bytes, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Bytes of the maximal invalid prefix at `at` (at least 1): a lead byte and the continuation
// bytes that could still have completed it.
size_t InvalidSequenceLength(std::string_view bytes, size_t at) {
    size_t length = 1;
    while (at + length < bytes.size() && length < 4) {
        auto next = static_cast<unsigned char>(bytes[at + length]);
        if (next < 0x80 || next > 0xBF) {
            break;
        }
        std::string_view candidate = bytes.substr(at, length + 1);
        // Extend only while the prefix is still the start of some valid sequence.
        std::string padded(candidate);
        padded.append(4, static_cast<char>(0x80));
        if (ValidSequenceLength(padded, 0) <= length) {
            break;
        }
        ++length;
    }
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        size_t length = ValidSequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string DecodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        size_t length = ValidSequenceLength(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append("\xEF\xBF\xBD");
            at += InvalidSequenceLength(bytes, at);
        }
    }
    return text;
}

}  // namespace Meshfold
