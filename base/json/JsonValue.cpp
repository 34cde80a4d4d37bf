#include "base/json/JsonValue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/text/AsciiCase.hpp"

namespace Lumiq::Json {

namespace {

// True when `text` is "-"? digits with nothing else.
bool IsIntegerText(std::string_view text, bool allowMinus) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        if (!allowMinus) {
            return false;
        }
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// For a JSON number text: whether its magnitude is below 1 (used to tell a number
// too small for a double from one too large).
bool IsBelowOneNumberText(std::string_view text) {
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    bool seenNonZero = false;
    std::int64_t scale = 0;  // the number is below 1 exactly when scale + exponent <= 0
    for (; digit(i); ++i) {
        seenNonZero = seenNonZero || text[i] != '0';
        scale += seenNonZero ? 1 : 0;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; digit(i); ++i) {
            if (!seenNonZero && text[i] == '0') {
                --scale;
            }
            seenNonZero = seenNonZero || text[i] != '0';
        }
    }
    std::int64_t exponent = 0;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        for (; digit(i); ++i) {
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        }
    }
    return scale + (negativeExponent ? -exponent : exponent) <= 0;
}

template <class T>
std::optional<T> ParseInteger(const JsonValue& value) {
    if (!value.IsNumber()) {
        return std::nullopt;
    }
    const std::string& raw = value.RawNumber();
    if (!IsIntegerText(raw, std::numeric_limits<T>::is_signed)) {
        return std::nullopt;
    }
    T result{};
    const char* end = raw.data() + raw.size();
    auto [ptr, ec] = std::from_chars(raw.data(), end, result);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

bool JsonNamesEqualIgnoreCase(std::string_view a, std::string_view b) {
    return Lumiq::Text::EqualsIgnoreCaseAscii(a, b);
}

JsonValue JsonValue::Null(std::size_t offset) {
    JsonValue v;
    v.offset_ = offset;
    return v;
}

JsonValue JsonValue::Bool(bool value, std::size_t offset) {
    JsonValue v;
    v.kind_ = JsonKind::Bool;
    v.bool_ = value;
    v.offset_ = offset;
    return v;
}

JsonValue JsonValue::Number(std::string rawText, std::size_t offset) {
    JsonValue v;
    v.kind_ = JsonKind::Number;
    v.payload_ = std::move(rawText);
    v.offset_ = offset;
    return v;
}

JsonValue JsonValue::String(std::string text, std::size_t offset) {
    JsonValue v;
    v.kind_ = JsonKind::String;
    v.payload_ = std::move(text);
    v.offset_ = offset;
    return v;
}

JsonValue JsonValue::Array(std::vector<JsonValue> items, std::size_t offset) {
    JsonValue v;
    v.kind_ = JsonKind::Array;
    v.payload_ = std::move(items);
    v.offset_ = offset;
    return v;
}

JsonValue JsonValue::Object() {
    return Object(std::vector<JsonMember>{}, 0);
}

JsonValue JsonValue::Object(std::vector<JsonMember> members, std::size_t offset) {
    JsonValue v;
    v.kind_ = JsonKind::Object;
    v.payload_ = std::move(members);
    v.offset_ = offset;
    return v;
}

bool JsonValue::GetBool() const {
    if (kind_ != JsonKind::Bool) {
        throw std::logic_error("JSON value is not a boolean");
    }
    return bool_;
}

const std::string& JsonValue::GetString() const {
    if (kind_ != JsonKind::String) {
        throw std::logic_error("JSON value is not a string");
    }
    return std::get<std::string>(payload_);
}

const std::string& JsonValue::RawNumber() const {
    if (kind_ != JsonKind::Number) {
        throw std::logic_error("JSON value is not a number");
    }
    return std::get<std::string>(payload_);
}

const std::vector<JsonValue>& JsonValue::Items() const {
    if (kind_ != JsonKind::Array) {
        throw std::logic_error("JSON value is not an array");
    }
    return std::get<std::vector<JsonValue>>(payload_);
}

std::vector<JsonValue>& JsonValue::MutableItems() {
    if (kind_ != JsonKind::Array) {
        throw std::logic_error("JSON value is not an array");
    }
    return std::get<std::vector<JsonValue>>(payload_);
}

const std::vector<JsonMember>& JsonValue::Members() const {
    if (kind_ != JsonKind::Object) {
        throw std::logic_error("JSON value is not an object");
    }
    return std::get<std::vector<JsonMember>>(payload_);
}

std::vector<JsonMember>& JsonValue::MutableMembers() {
    if (kind_ != JsonKind::Object) {
        throw std::logic_error("JSON value is not an object");
    }
    return std::get<std::vector<JsonMember>>(payload_);
}

std::optional<std::int32_t> JsonValue::TryGetInt32() const {
    return ParseInteger<std::int32_t>(*this);
}
std::optional<std::int64_t> JsonValue::TryGetInt64() const {
    return ParseInteger<std::int64_t>(*this);
}
std::optional<std::uint16_t> JsonValue::TryGetUInt16() const {
    return ParseInteger<std::uint16_t>(*this);
}
std::optional<std::uint32_t> JsonValue::TryGetUInt32() const {
    return ParseInteger<std::uint32_t>(*this);
}
std::optional<std::uint64_t> JsonValue::TryGetUInt64() const {
    return ParseInteger<std::uint64_t>(*this);
}

std::optional<double> JsonValue::TryGetDouble() const {
    if (kind_ != JsonKind::Number) {
        return std::nullopt;
    }
    const std::string& text = std::get<std::string>(payload_);
    double result = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, result);
    if (ec == std::errc::result_out_of_range && ptr == end && IsBelowOneNumberText(text)) {
        return text[0] == '-' ? -0.0 : 0.0;  // too small for a double: rounds to zero
    }
    if (ec != std::errc() || ptr != end || !std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (kind_ != JsonKind::Object) {
        return nullptr;
    }
    const auto& members = std::get<std::vector<JsonMember>>(payload_);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->Name() == name) {
            return &it->Value();
        }
    }
    return nullptr;
}

const JsonValue* JsonValue::FindIgnoreCase(std::string_view name) const {
    if (kind_ != JsonKind::Object) {
        return nullptr;
    }
    const auto& members = std::get<std::vector<JsonMember>>(payload_);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (JsonNamesEqualIgnoreCase(it->Name(), name)) {
            return &it->Value();
        }
    }
    return nullptr;
}

}  // namespace Lumiq::Json
