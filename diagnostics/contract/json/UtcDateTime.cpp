#include "diagnostics/contract/json/UtcDateTime.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace Lumiqhost::Diagnostics::Contracts::Json {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// Reads `count` decimal digits at text[pos]; false when any is not a digit.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string UtcDateTime::ToIsoText() const {
    using namespace std::chrono;
    const auto day = floor<days>(instant_);
    const year_month_day date{day};
    const auto sinceMidnight = floor<Ticks>(instant_ - day);
    const hh_mm_ss<Ticks> time{sinceMidnight};
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   time.hours().count(), time.minutes().count(), time.seconds().count());
    std::int64_t fraction = time.subseconds().count();
    if (fraction != 0) {
        std::string digits = fmt::format("{:07}", fraction);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    text += 'Z';
    return text;
}

std::optional<UtcDateTime> UtcDateTime::FromIsoText(std::string_view text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() < 20 || !ReadDigits(text, 0, 4, y) || text[4] != '-' || !ReadDigits(text, 5, 2, mo) ||
        text[7] != '-' || !ReadDigits(text, 8, 2, d) || text[10] != 'T' || !ReadDigits(text, 11, 2, h) ||
        text[13] != ':' || !ReadDigits(text, 14, 2, mi) || text[16] != ':' || !ReadDigits(text, 17, 2, s)) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    std::int64_t ticks = 0;
    if (text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (++digits > 7) {
                return std::nullopt;
            }
            ticks = ticks * 10 + (text[pos] - '0');
            ++pos;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (; digits < 7; ++digits) {
            ticks *= 10;
        }
    }
    if (pos + 1 != text.size() || text[pos] != 'Z') {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    const auto instant = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + Ticks{ticks};
    return UtcDateTime(time_point_cast<Clock::duration>(instant));
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
