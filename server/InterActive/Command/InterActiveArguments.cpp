#include "server/InterActive/Command/InterActiveArguments.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Lumiqhost::InterActive::Command {

namespace {

// The byte length of the white-space character that starts `text`, or 0. ASCII white space and the
// Unicode space separators, line and paragraph separators, U+0085 and U+00A0, in UTF-8.
std::size_t WhiteSpaceAt(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first == ' ' || (first >= '\t' && first <= '\r')) {
        return 1;
    }
    if (first == 0xC2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) {
        return 2;
    }
    if (text.size() < 3) {
        return 0;
    }
    const unsigned second = byte(1);
    const unsigned third = byte(2);
    if (first == 0xE1 && second == 0x9A && third == 0x80) {  // U+1680
        return 3;
    }
    if (first == 0xE2 && second == 0x80 &&
        (third <= 0x8A || third == 0xA8 || third == 0xA9 ||
         third == 0xAF)) {  // U+2000..200A, 2028, 2029, 202F
        return 3;
    }
    if (first == 0xE2 && second == 0x81 && third == 0x9F) {  // U+205F
        return 3;
    }
    if (first == 0xE3 && second == 0x80 && third == 0x80) {  // U+3000
        return 3;
    }
    return 0;
}

// The byte length of the white-space character that ends `text`, or 0.
std::size_t WhiteSpaceBefore(std::string_view text) {
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        if (WhiteSpaceAt(text.substr(text.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

std::string_view Trim(std::string_view text) {
    while (std::size_t length = WhiteSpaceAt(text)) {
        text.remove_prefix(length);
    }
    while (std::size_t length = WhiteSpaceBefore(text)) {
        text.remove_suffix(length);
    }
    return text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T>
std::optional<T> ParseInteger(std::string_view word) {
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-') {
            return std::nullopt;
        }
    }
    T value{};
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Words InterActiveArguments::SplitWords(std::string_view line) {
    Words words;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            blank = line.size();
        }
        std::string_view piece = Trim(line.substr(start, blank - start));
        if (!piece.empty()) {
            words.emplace_back(piece);
        }
        start = blank + 1;
    }
    return words;
}

std::string InterActiveArguments::Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += parts[i];
    }
    return joined;
}

bool InterActiveArguments::IsBlank(std::string_view line) {
    return Trim(line).empty();
}

bool InterActiveArguments::EqualsIgnoreCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i])) {
            return false;
        }
    }
    return true;
}

std::string InterActiveArguments::ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

std::optional<std::int32_t> InterActiveArguments::TryParseInt32(std::string_view word) {
    return ParseInteger<std::int32_t>(word);
}

std::optional<std::int64_t> InterActiveArguments::TryParseInt64(std::string_view word) {
    return ParseInteger<std::int64_t>(word);
}

std::optional<double> InterActiveArguments::TryParseDouble(std::string_view word) {
    // Checked and copied without the sign and the group separators, then converted.
    std::string plain;
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    bool digits = false;
    for (; i < word.size() && (IsDigit(word[i]) || (word[i] == ',' && digits)); ++i) {
        if (word[i] != ',') {
            plain += word[i];
            digits = true;
        }
    }
    if (i < word.size() && word[i] == '.') {
        plain += '.';
        for (++i; i < word.size() && IsDigit(word[i]); ++i) {
            plain += word[i];
            digits = true;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
            plain += word[i++];
        }
        bool exponentDigits = false;
        for (; i < word.size() && IsDigit(word[i]); ++i) {
            plain += word[i];
            exponentDigits = true;
        }
        if (!exponentDigits) {
            return std::nullopt;
        }
    }
    if (i != word.size()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = plain.data() + plain.size();
    const auto [stop, error] = std::from_chars(plain.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace Lumiqhost::InterActive::Command
