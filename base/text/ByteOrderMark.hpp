#pragma once
// The UTF-8 byte-order mark some editors and shells put before the first byte of a text: at the start
// of an input it is no part of the first line. Pure; any thread.
#include <string>
#include <string_view>

namespace Lumiq::Text {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Removes one UTF-8 byte-order mark from the start of `line`, if it starts with one.
inline void DropUtf8ByteOrderMark(std::string& line) {
    if (std::string_view(line).starts_with(kUtf8ByteOrderMark)) {
        line.erase(0, kUtf8ByteOrderMark.size());
    }
}

}  // namespace Lumiq::Text
