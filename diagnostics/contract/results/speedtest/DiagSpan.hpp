#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// One stage of a run. A completed span is a new record made from the pending one.
class DiagSpan final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string SpanId{};
        std::string Name{};
        Json::UtcDateTime StartedAt{};
        Json::UtcDateTime FinishedAt{};
        std::int64_t DurationMs{};
        std::int32_t Retries{};
        std::string Status{};
        std::optional<std::string> ErrorCode{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagSpan() = default;
    DiagSpan(std::string spanId, std::string name, Json::UtcDateTime startedAt, Json::UtcDateTime finishedAt,
             std::int64_t durationMs, std::int32_t retries, std::string status,
             std::optional<std::string> errorCode);
    explicit DiagSpan(Fields fields) : fields_(std::move(fields)) {}

    const std::string& SpanId() const { return fields_.SpanId; }
    const std::string& Name() const { return fields_.Name; }
    Json::UtcDateTime StartedAt() const { return fields_.StartedAt; }
    Json::UtcDateTime FinishedAt() const { return fields_.FinishedAt; }
    std::int64_t DurationMs() const { return fields_.DurationMs; }
    std::int32_t Retries() const { return fields_.Retries; }
    const std::string& Status() const { return fields_.Status; }
    const std::optional<std::string>& ErrorCode() const { return fields_.ErrorCode; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagSpan& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
