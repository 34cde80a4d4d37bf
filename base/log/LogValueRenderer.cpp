#include "base/log/LogValueRenderer.hpp"

#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/text/VisibleControls.hpp"

namespace Lumiq::Log {

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// "X8" -> ('X', 8); "F" -> ('F', none); anything else -> nullopt.
struct NumericFormat {
    char letter;
    std::optional<int> digits;
};

std::optional<NumericFormat> ParseNumericFormat(std::string_view format) {
    if (format.empty() || format.size() > 3) {
        return std::nullopt;
    }
    char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
        return std::nullopt;
    }
    if (format.size() == 1) {
        return NumericFormat{letter, std::nullopt};
    }
    int digits = 0;
    auto [end, ec] = std::from_chars(format.data() + 1, format.data() + format.size(), digits);
    if (ec != std::errc() || end != format.data() + format.size()) {
        return std::nullopt;
    }
    return NumericFormat{letter, digits};
}

void AppendQuoted(std::string_view text, std::string& output) {
    output += '"';
    for (char c : text) {
        if (c == '"') {
            output += "\\\"";
        } else {
            output += c;
        }
    }
    output += '"';
}

void AppendJsonString(std::string_view text, std::string& output) {
    output += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                output += "\\\"";
                break;
            case '\\':
                output += "\\\\";
                break;
            case '\n':
                output += "\\n";
                break;
            case '\r':
                output += "\\r";
                break;
            case '\t':
                output += "\\t";
                break;
            case '\f':
                output += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    fmt::format_to(std::back_inserter(output), "\\u{:04X}", static_cast<unsigned>(c));
                } else {
                    output += c;
                }
        }
    }
    output += '"';
}

std::uint64_t MaskToSize(const LogInteger& value) {
    return value.size >= 8 ? value.bits : (value.bits & ((std::uint64_t{1} << (value.size * 8)) - 1));
}

void AppendDecimal(const LogInteger& value, std::string& output) {
    if (value.isSigned) {
        fmt::format_to(std::back_inserter(output), "{}", static_cast<std::int64_t>(value.bits));
    } else {
        fmt::format_to(std::back_inserter(output), "{}", value.bits);
    }
}

void RenderInteger(const LogInteger& value, std::string_view format, std::string& output) {
    auto numeric = ParseNumericFormat(format);
    if (!numeric) {
        AppendDecimal(value, output);
        return;
    }
    int digits = numeric->digits.value_or(0);
    switch (numeric->letter) {
        case 'X':
            fmt::format_to(std::back_inserter(output), "{:0{}X}", MaskToSize(value), digits);
            return;
        case 'x':
            fmt::format_to(std::back_inserter(output), "{:0{}x}", MaskToSize(value), digits);
            return;
        case 'D':
        case 'd':
            if (value.IsNegative()) {
                // Two's complement negation of the magnitude works for INT64_MIN too.
                fmt::format_to(std::back_inserter(output), "-{:0{}}", ~value.bits + 1, digits);
            } else {
                fmt::format_to(std::back_inserter(output), "{:0{}}", value.bits, digits);
            }
            return;
        case 'F':
        case 'f':
            AppendDecimal(value, output);
            if (int decimals = numeric->digits.value_or(2); decimals > 0) {
                output += '.';
                output.append(static_cast<std::size_t>(decimals), '0');
            }
            return;
        default:
            AppendDecimal(value, output);
    }
}

bool AppendNonFinite(double value, std::string& output) {
    if (std::isnan(value)) {
        output += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        output += value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

// Shortest round-trip digits, laid out as the peers do: plain notation unless the decimal point would sit
// beyond max(digits, 15) (7 for single precision) places or more than three zeros after it ("1E+21",
// "1E-05").
void RenderShortest(const LogFloating& value, std::string& output) {
    if (AppendNonFinite(value.value, output)) {
        return;
    }
    std::string text =
        value.isSingle ? fmt::format("{}", static_cast<float>(value.value)) : fmt::format("{}", value.value);
    bool negative = !text.empty() && text[0] == '-';
    std::string_view body(text);
    if (negative) {
        body.remove_prefix(1);
    }
    int exponent = 0;
    if (auto e = body.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view exponentText = body.substr(e + 1);
        if (!exponentText.empty() && exponentText[0] == '+') {
            exponentText.remove_prefix(1);
        }
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
        body = body.substr(0, e);
    }
    std::string digits;
    int scale = 0;  // value = 0.digits * 10^scale
    bool seenPoint = false;
    for (char c : body) {
        if (c == '.') {
            seenPoint = true;
        } else if (digits.empty() && c == '0') {
            if (seenPoint) {
                --scale;
            }
        } else {
            digits += c;
            if (!seenPoint) {
                ++scale;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    if (negative) {
        output += '-';
    }
    if (digits.empty()) {
        output += '0';
        return;
    }
    scale += exponent;
    const int length = static_cast<int>(digits.size());
    const int maxDigits = std::max(length, value.isSingle ? 7 : 15);
    if (scale > maxDigits || scale < -3) {
        output += digits[0];
        if (length > 1) {
            output += '.';
            output.append(digits, 1);
        }
        int shown = scale - 1;
        fmt::format_to(std::back_inserter(output), "E{}{:02}", shown < 0 ? '-' : '+',
                       shown < 0 ? -shown : shown);
    } else if (scale <= 0) {
        output += "0.";
        output.append(static_cast<std::size_t>(-scale), '0');
        output += digits;
    } else if (scale >= length) {
        output += digits;
        output.append(static_cast<std::size_t>(scale - length), '0');
    } else {
        output.append(digits, 0, static_cast<std::size_t>(scale));
        output += '.';
        output.append(digits, static_cast<std::size_t>(scale));
    }
}

void RenderFloating(const LogFloating& value, std::string_view format, std::string& output) {
    auto numeric = ParseNumericFormat(format);
    if (numeric && (numeric->letter == 'F' || numeric->letter == 'f')) {
        if (!AppendNonFinite(value.value, output)) {
            fmt::format_to(std::back_inserter(output), "{:.{}f}", value.value, numeric->digits.value_or(2));
        }
        return;
    }
    RenderShortest(value, output);
}

void RenderTimeSpan(const LogTimeSpan& value, std::string& output) {
    std::uint64_t ticks = static_cast<std::uint64_t>(value.ticks);
    if (value.ticks < 0) {
        output += '-';
        ticks = ~ticks + 1;
    }
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    std::uint64_t fraction = ticks % kTicksPerSecond;
    std::uint64_t seconds = ticks / kTicksPerSecond;
    std::uint64_t days = seconds / 86400;
    seconds %= 86400;
    if (days > 0) {
        fmt::format_to(std::back_inserter(output), "{}.", days);
    }
    fmt::format_to(std::back_inserter(output), "{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60,
                   seconds % 60);
    if (fraction != 0) {
        fmt::format_to(std::back_inserter(output), ".{:07}", fraction);
    }
}

// The calendar fields of a date-time in its own kind (UTC or local).
struct DateTimeFields {
    int year, month, day, weekday, hour, minute, second;
    std::int64_t ticks;  // 100 ns units within the second
    int offsetMinutes;   // local offset from UTC
    bool utc;
};

DateTimeFields Decompose(const LogDateTime& value) {
    auto secondsPart = floor<seconds>(value.instant);
    auto subSecond = duration_cast<nanoseconds>(value.instant - secondsPart).count();
    DateTimeFields fields{};
    fields.ticks = subSecond / 100;
    fields.utc = value.kind == LogDateTime::Kind::Utc;
    auto shifted = secondsPart;
    if (!fields.utc) {
        time_t t = static_cast<time_t>(secondsPart.time_since_epoch().count());
        struct tm local {};
        if (localtime_r(&t, &local) != nullptr) {
            fields.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
        }
        shifted += seconds(local.tm_gmtoff);
    }
    auto dayPoint = floor<days>(shifted);
    year_month_day ymd(dayPoint);
    hh_mm_ss<seconds> time(shifted - dayPoint);
    fields.year = static_cast<int>(ymd.year());
    fields.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    fields.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.weekday = static_cast<int>(weekday(dayPoint).c_encoding());
    fields.hour = static_cast<int>(time.hours().count());
    fields.minute = static_cast<int>(time.minutes().count());
    fields.second = static_cast<int>(time.seconds().count());
    return fields;
}

void AppendOffset(const DateTimeFields& fields, int style, std::string& output) {
    int offset = fields.offsetMinutes;
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    if (style == 1) {
        fmt::format_to(std::back_inserter(output), "{}{}", sign, offset / 60);
    } else if (style == 2) {
        fmt::format_to(std::back_inserter(output), "{}{:02}", sign, offset / 60);
    } else {
        fmt::format_to(std::back_inserter(output), "{}{:02}:{:02}", sign, offset / 60, offset % 60);
    }
}

std::string_view ExpandStandardDateFormat(std::string_view format) {
    if (format.empty()) {
        return "MM/dd/yyyy HH:mm:ss";
    }
    if (format.size() != 1) {
        return format;
    }
    switch (format[0]) {
        case 'o':
        case 'O':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 's':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 'u':
            return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'd':
            return "MM/dd/yyyy";
        case 'D':
            return "dddd, dd MMMM yyyy";
        case 't':
            return "HH:mm";
        case 'T':
            return "HH:mm:ss";
        case 'g':
            return "MM/dd/yyyy HH:mm";
        default:
            return "MM/dd/yyyy HH:mm:ss";
    }
}

void AppendNumber(int value, std::size_t width, std::string& output) {
    fmt::format_to(std::back_inserter(output), "{:0{}}", value, width);
}

// A run of 'f' writes that many digits of the fraction of a second (at most seven); 'F' drops the
// trailing zeros, and the '.' before them when none are left.
void AppendFraction(const DateTimeFields& f, char letter, std::size_t run, std::string& output) {
    std::size_t count = std::min<std::size_t>(run, 7);
    std::string digits = fmt::format("{:07}", f.ticks).substr(0, count);
    if (letter == 'F') {
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        if (digits.empty() && !output.empty() && output.back() == '.') {
            output.pop_back();
        }
    }
    output += digits;
}

// One run of a custom date and time specifier (yyyy, MMM, dd, HH, fff, zzz, K, ...); any other
// character is written as it stands, run and all.
void AppendDateTimePart(const DateTimeFields& f, char c, std::size_t run, std::string& output) {
    switch (c) {
        case 'y':
            if (run <= 2) {
                AppendNumber(f.year % 100, run, output);
            } else {
                AppendNumber(f.year, run, output);
            }
            break;
        case 'M':
            if (run <= 2) {
                AppendNumber(f.month, run, output);
            } else {
                std::string_view name = kMonthNames[static_cast<std::size_t>(f.month - 1)];
                output += run == 3 ? name.substr(0, 3) : name;
            }
            break;
        case 'd':
            if (run <= 2) {
                AppendNumber(f.day, run, output);
            } else {
                std::string_view name = kDayNames[static_cast<std::size_t>(f.weekday)];
                output += run == 3 ? name.substr(0, 3) : name;
            }
            break;
        case 'H':
            AppendNumber(f.hour, std::min<std::size_t>(run, 2), output);
            break;
        case 'h':
            AppendNumber(f.hour % 12 == 0 ? 12 : f.hour % 12, std::min<std::size_t>(run, 2), output);
            break;
        case 'm':
            AppendNumber(f.minute, std::min<std::size_t>(run, 2), output);
            break;
        case 's':
            AppendNumber(f.second, std::min<std::size_t>(run, 2), output);
            break;
        case 't':
            output += run == 1 ? (f.hour < 12 ? "A" : "P") : (f.hour < 12 ? "AM" : "PM");
            break;
        case 'f':
        case 'F':
            AppendFraction(f, c, run, output);
            break;
        case 'z':
            AppendOffset(f, static_cast<int>(std::min<std::size_t>(run, 3)), output);
            break;
        case 'K':
            for (std::size_t k = 0; k < run; ++k) {
                if (f.utc) {
                    output += 'Z';
                } else {
                    AppendOffset(f, 3, output);
                }
            }
            break;
        default:
            output.append(run, c);
            break;
    }
}

}  // namespace

void LogValueRenderer::FormatDateTime(const LogDateTime& value, std::string_view format,
                                      std::string& output) {
    const DateTimeFields f = Decompose(value);
    const std::string_view pattern = ExpandStandardDateFormat(format);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        switch (c) {
            case '\'':
            case '"': {
                std::size_t end = pattern.find(c, i + 1);
                if (end == std::string_view::npos) {
                    end = pattern.size();
                }
                output.append(pattern.substr(i + 1, end - i - 1));
                i = std::min(end + 1, pattern.size());
                continue;
            }
            case '\\':
                if (i + 1 < pattern.size()) {
                    output += pattern[i + 1];
                }
                i += 2;
                continue;
            case '%':
                i += 1;
                continue;
            default:
                break;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        AppendDateTimePart(f, c, run, output);
        i += run;
    }
}

void LogValueRenderer::RenderJson(const LogValue& value, std::string& output) {
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                output += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                output += data ? "true" : "false";
            } else if constexpr (std::is_same_v<T, LogInteger>) {
                AppendDecimal(data, output);
            } else if constexpr (std::is_same_v<T, LogFloating>) {
                if (std::isfinite(data.value)) {
                    RenderShortest(data, output);
                } else {
                    std::string text;
                    AppendNonFinite(data.value, text);
                    AppendJsonString(text, output);
                }
            } else if constexpr (std::is_same_v<T, std::string>) {
                AppendJsonString(data, output);
            } else if constexpr (std::is_same_v<T, std::vector<LogValue>>) {
                output += '[';
                for (std::size_t i = 0; i < data.size(); ++i) {
                    if (i > 0) {
                        output += ',';
                    }
                    RenderJson(data[i], output);
                }
                output += ']';
            } else {
                // Values without a JSON form of their own are written as the string of their text.
                std::string text;
                Render(value, {}, MessageRenderStyle{true, false}, text);
                AppendJsonString(text, output);
            }
        },
        value.Data());
}

void LogValueRenderer::Render(const LogValue& value, std::string_view format, MessageRenderStyle style,
                              std::string& output) {
    if (format == "j") {
        RenderJson(value, output);
        return;
    }
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                output += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                output += data ? "True" : "False";
            } else if constexpr (std::is_same_v<T, LogInteger>) {
                RenderInteger(data, format, output);
            } else if constexpr (std::is_same_v<T, LogFloating>) {
                RenderFloating(data, format, output);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (style.literalStrings || format == "l") {
                    output += data;
                } else {
                    AppendQuoted(data, output);
                }
            } else if constexpr (std::is_same_v<T, LogEnumeration>) {
                auto numeric = ParseNumericFormat(format);
                if (numeric && (numeric->letter == 'D' || numeric->letter == 'd')) {
                    RenderInteger(data.underlying, format, output);
                } else if (numeric && (numeric->letter == 'X' || numeric->letter == 'x')) {
                    std::string hexFormat(1, numeric->letter);
                    hexFormat += std::to_string(numeric->digits.value_or(data.underlying.size * 2));
                    RenderInteger(data.underlying, hexFormat, output);
                } else if (data.name.empty()) {
                    AppendDecimal(data.underlying, output);
                } else {
                    output += data.name;
                }
            } else if constexpr (std::is_same_v<T, LogDateTime>) {
                FormatDateTime(data, format, output);
            } else if constexpr (std::is_same_v<T, LogTimeSpan>) {
                RenderTimeSpan(data, output);
            } else if constexpr (std::is_same_v<T, std::vector<LogValue>>) {
                if (style.json) {
                    RenderJson(value, output);
                    return;
                }
                output += '[';
                for (std::size_t i = 0; i < data.size(); ++i) {
                    if (i > 0) {
                        output += ", ";
                    }
                    Render(data[i], {}, MessageRenderStyle{}, output);
                }
                output += ']';
            } else if constexpr (std::is_same_v<T, LogExceptionText>) {
                output += data.text;
            }
        },
        value.Data());
}

std::string LogValueRenderer::Render(const LogValue& value, std::string_view format,
                                     MessageRenderStyle style) {
    std::string output;
    Render(value, format, style, output);
    return output;
}

void LogValueRenderer::MakeControlsVisible(std::size_t start, std::string& output) {
    const std::string_view rendered = std::string_view(output).substr(start);
    if (!Lumiq::Text::HasControlCharacters(rendered)) {
        return;
    }
    std::string escaped;
    escaped.reserve(rendered.size() + 8);
    Lumiq::Text::AppendWithVisibleControls(escaped, rendered);
    output.replace(start, std::string::npos, escaped);
}

void LogValueRenderer::ApplyAlignment(const TokenAlignment& alignment, std::size_t start,
                                      std::string& output) {
    std::size_t length = 0;
    for (std::size_t i = start; i < output.size(); ++i) {
        if ((static_cast<unsigned char>(output[i]) & 0xC0) != 0x80) {
            ++length;
        }
    }
    if (length >= static_cast<std::size_t>(alignment.width)) {
        return;
    }
    std::size_t padding = static_cast<std::size_t>(alignment.width) - length;
    if (alignment.left) {
        output.append(padding, ' ');
    } else {
        output.insert(start, padding, ' ');
    }
}

}  // namespace Lumiq::Log
