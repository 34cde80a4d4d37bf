#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/JsonCodec.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

// A UTC instant as the diagnostics records carry it. Converts implicitly from a
// system_clock time point, so `std::chrono::system_clock::now()` can be passed
// wherever a record takes one. Written as "yyyy-MM-ddTHH:mm:ss", a fraction of a
// second of at most seven digits without trailing zeros (none for a whole second),
// then "Z"; digits below 100 ns are dropped.
class UtcDateTime {
  public:
    using Clock = std::chrono::system_clock;

    UtcDateTime() = default;
    UtcDateTime(Clock::time_point instant) : instant_(instant) {}  // NOLINT: implicit by design

    Clock::time_point Instant() const { return instant_; }

    // The written form above.
    std::string ToIsoText() const;
    // Reads exactly the written form (with 1 to 7 fraction digits, or none);
    // anything else gives nothing.
    static std::optional<UtcDateTime> FromIsoText(std::string_view text);

    auto operator<=>(const UtcDateTime&) const = default;

  private:
    Clock::time_point instant_{};
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json

template <>
struct Lumiq::Json::JsonCodec<Lumiqhost::Diagnostics::Contracts::Json::UtcDateTime> {
    using Value = Lumiqhost::Diagnostics::Contracts::Json::UtcDateTime;
    static std::string_view TypeName() { return "DateTime"; }
    static void Read(const JsonValue& value, Value& out, JsonReadContext& context) {
        std::optional<Value> parsed;
        if (value.IsString()) {
            parsed = Value::FromIsoText(value.GetString());
        }
        if (!parsed) {
            context.FailConversion(value, TypeName());
        }
        out = *parsed;
    }
    static void Write(JsonWriter& writer, const Value& value, const JsonCodecOptions&) {
        writer.String(value.ToIsoText());
    }
    static bool IsAbsent(const Value&) { return false; }
    static void AppendText(std::string& out, const Value& value) { out += value.ToIsoText(); }
};
