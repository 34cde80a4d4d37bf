#pragma once
// ASCII case folding and ignore-case comparison: only the letters A to Z and a to z change or match
// across case; every other byte, each byte of a UTF-8 multi-byte character included, stays as it is and
// compares exactly. The same whatever the locale. Pure functions; any thread; header-only, so that the
// JSON layer can use them too.
#include <cstddef>
#include <string>
#include <string_view>

namespace Lumiq::Text {

constexpr char ToLowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ToUpperAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = ToLowerAscii(c);
    }
    return lower;
}

inline std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = ToUpperAscii(c);
    }
    return upper;
}

constexpr bool EqualsIgnoreCaseAscii(std::string_view left, std::string_view right) noexcept {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (ToLowerAscii(left[i]) != ToLowerAscii(right[i])) {
            return false;
        }
    }
    return true;
}

// Negative, zero or positive as `left` sorts before, with or after `right`: byte values (unsigned) after
// lower-casing, a text before every longer text it starts.
constexpr int CompareIgnoreCaseAscii(std::string_view left, std::string_view right) noexcept {
    const std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(ToLowerAscii(left[i]));
        const auto b = static_cast<unsigned char>(ToLowerAscii(right[i]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    return left.size() < right.size() ? -1 : 1;
}

}  // namespace Lumiq::Text
