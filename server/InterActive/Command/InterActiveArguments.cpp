/*
 * Splits a console line into words and reads words as numbers, with no exception for bad input: a
 * word that is not wholly a number gives nothing. Integers go almost directly to std::from_chars,
 * while doubles are first checked and rewritten into a plain form it accepts.
 */
#include "server/InterActive/Command/InterActiveArguments.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text/UnicodeWhiteSpace.hpp"

namespace Lumiqhost::InterActive::Command {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T>
std::optional<T> ParseInteger(std::string_view word) {
    // std::from_chars takes a leading '-' but no '+', so the '+' is removed here. Without the
    // second test "+-5" would then be read as -5.
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-') {
            return std::nullopt;
        }
    }
    T value{};
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    // Requiring stop == end refuses "12a", which from_chars alone would read as 12. A value out of
    // range, such as "2147483648" for 32 bits, comes back as an error.
    if (word.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Words InterActiveArguments::SplitWords(std::string_view line) {
    Words words;
    std::size_t start = 0;
    // For "close  1" (two blanks, size 8) start goes 0, 6, 7 and then 9, which ends the loop; the
    // empty piece at 6 is dropped. A start equal to the size is still valid for substr.
    while (start <= line.size()) {
        std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            blank = line.size();
        }
        std::string_view piece = Lumiq::Text::TrimUnicodeWhiteSpace(line.substr(start, blank - start));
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

std::optional<std::int32_t> InterActiveArguments::TryParseInt32(std::string_view word) {
    return ParseInteger<std::int32_t>(word);
}

std::optional<std::int64_t> InterActiveArguments::TryParseInt64(std::string_view word) {
    return ParseInteger<std::int64_t>(word);
}

// "-1,234.5e2" becomes "1234.5e2" with negative set, and so gives -123450.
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
    // Group lengths are not checked: "1,2" reads as 12. A ',' before the first digit, or after the
    // '.', ends the scan and so refuses the word.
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
    // Refuses "." and "-", and also "inf" and "nan", which from_chars would accept. ".5" and "5."
    // pass.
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
