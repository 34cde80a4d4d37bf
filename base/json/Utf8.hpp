#pragma once
// UTF-8 checks shared by the JSON reader and writer and by every place that turns outside
// bytes into text. Surrogate code points (ED A0..BF ..) and overlong forms are invalid.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lumiq::Json {

// Decodes the sequence that starts at text[i] (i < text.size()). A valid sequence sets
// `length` to its bytes and `codePoint` to its value; an invalid one sets `length` to its
// maximal invalid subpart (at least one byte), the bytes that one U+FFFD stands for.
bool DecodeUtf8Sequence(std::string_view text, std::size_t i, std::size_t& length, std::uint32_t& codePoint);

bool IsValidUtf8(std::string_view text);

// `text` with every maximal invalid subpart replaced by U+FFFD; valid text comes back as it is.
std::string RepairUtf8(std::string_view text);

}  // namespace Lumiq::Json
