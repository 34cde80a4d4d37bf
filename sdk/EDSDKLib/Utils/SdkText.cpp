#include "sdk/EDSDKLib/Utils/SdkText.hpp"

#include <cstdint>
#include <cstring>

namespace EDSDKLib::Utils {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or 0 with `invalidLength` set to the maximal subpart.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i, std::size_t& invalidLength) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    invalidLength = 1;
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t need = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            invalidLength = k;
            return 0;
        }
        const std::uint8_t b = byte(i + k);
        const std::uint8_t min = k == 1 ? lo : 0x80;
        const std::uint8_t max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            invalidLength = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

std::string SdkText::SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t invalidLength = 0;
        const std::size_t valid = ValidSequenceLength(bytes, i, invalidLength);
        if (valid > 0) {
            out.append(bytes.substr(i, valid));
            i += valid;
        } else {
            out.append(kReplacement);
            i += invalidLength;
        }
    }
    return out;
}

std::string SdkText::DecodeField(const char* field, std::size_t fieldSize) {
    const void* nul = std::memchr(field, '\0', fieldSize);
    const std::size_t length =
        nul == nullptr ? fieldSize : static_cast<std::size_t>(static_cast<const char*>(nul) - field);
    return SanitizeUtf8(std::string_view(field, length));
}

std::optional<std::vector<char>> SdkText::EncodeNulTerminated(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

}  // namespace EDSDKLib::Utils
