#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumiqhost::InterActive::Command {

using Words = std::vector<std::string>;

// How a console line becomes words and how its words are read as names and numbers. Numbers are read
// the same way whatever the machine's locale: digits '0' to '9', '.' as the decimal point and ',' as the
// group separator. Stateless; safe from any thread; throws nothing but std::bad_alloc.
struct InterActiveArguments {
    // The line split at U+0020 only, each piece trimmed of Unicode white space (Lumiq::Text), empty
    // pieces dropped. A tab inside a piece separates nothing. A blank line (Lumiq::Text::IsUnicodeBlank)
    // has no words.
    static Words SplitWords(std::string_view line);
    // The parts in their order with `separator` between each two.
    static std::string Join(const std::vector<std::string>& parts, std::string_view separator);

    // Decimal digits with an optional leading '+' or '-', within the type's range.
    static std::optional<std::int32_t> TryParseInt32(std::string_view word);
    static std::optional<std::int64_t> TryParseInt64(std::string_view word);
    // An optional sign, digits with ',' group separators after the first digit, an optional '.' and
    // fraction, an optional exponent ('e' or 'E', optional sign, digits); at least one digit before the
    // exponent. A value a double cannot hold (too large, or too small to tell from 0) is refused.
    static std::optional<double> TryParseDouble(std::string_view word);
};

}  // namespace Lumiqhost::InterActive::Command
