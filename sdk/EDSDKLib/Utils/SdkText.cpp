#include "sdk/EDSDKLib/Utils/SdkText.hpp"

#include <cstdint>
#include <cstring>

#include "base/text/Utf8.hpp"

namespace EDSDKLib::Utils {

std::string SdkText::SanitizeUtf8(std::string_view bytes) {
    return Lumiq::Text::RepairUtf8(bytes);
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
