#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EDSDKLib::Utils {

// Texts crossing the SDK boundary.
class SdkText {
  public:
    // A fixed text field: the bytes up to the first NUL, or the whole field when it has none, as UTF-8
    // with every invalid sequence replaced by U+FFFD (one per maximal invalid subpart).
    static std::string DecodeField(const char* field, std::size_t fieldSize);

    // Valid UTF-8 stays as it is; every invalid sequence becomes U+FFFD.
    static std::string SanitizeUtf8(std::string_view bytes);

    // A text passed in: NUL-terminated bytes in a buffer of their own; none when the text holds a NUL.
    static std::optional<std::vector<char>> EncodeNulTerminated(std::string_view text);
};

}  // namespace EDSDKLib::Utils
