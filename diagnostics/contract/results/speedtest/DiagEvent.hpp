#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiData.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// One run event; also the payload of the live "diag_event" event.
// An event payload: written as the "data" of an event envelope.
class DiagEvent final : public Results::Common::IDiagnosticsApiData {
  public:
    // The stored members, in JSON order.
    struct Fields {
        Json::UtcDateTime Ts{};
        std::string Type{};
        std::string Severity{};
        std::string Message{};
        std::optional<std::string> SpanId{};
        std::optional<std::string> CameraId{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagEvent() = default;
    DiagEvent(Json::UtcDateTime ts, std::string type, std::string severity, std::string message,
              std::optional<std::string> spanId, std::optional<std::string> cameraId);
    explicit DiagEvent(Fields fields) : fields_(std::move(fields)) {}

    Json::UtcDateTime Ts() const { return fields_.Ts; }
    const std::string& Type() const { return fields_.Type; }
    const std::string& Severity() const { return fields_.Severity; }
    const std::string& Message() const { return fields_.Message; }
    const std::optional<std::string>& SpanId() const { return fields_.SpanId; }
    const std::optional<std::string>& CameraId() const { return fields_.CameraId; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagEvent& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
