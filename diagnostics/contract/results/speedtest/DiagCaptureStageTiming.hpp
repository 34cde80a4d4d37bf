#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// One measured stage: its first call's duration (absent when the stage did not
// run), its total with busy retries, and the retries.
class DiagCaptureStageTiming final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::int64_t> RawCallMs{};
        std::int64_t EffectiveMs{};
        std::int32_t Retries{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureStageTiming() = default;
    DiagCaptureStageTiming(std::optional<std::int64_t> rawCallMs, std::int64_t effectiveMs,
                           std::int32_t retries);
    explicit DiagCaptureStageTiming(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::int64_t>& RawCallMs() const { return fields_.RawCallMs; }
    std::int64_t EffectiveMs() const { return fields_.EffectiveMs; }
    std::int32_t Retries() const { return fields_.Retries; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureStageTiming& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
