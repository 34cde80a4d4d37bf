#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"
#include "diagnostics/contract/results/health/CameraHealthAvailabilityInfo.hpp"
#include "diagnostics/contract/results/health/CameraHealthPowerInfo.hpp"
#include "diagnostics/contract/results/health/CameraHealthStateWarning.hpp"
#include "diagnostics/contract/results/health/CameraHealthThermalInfo.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

// Result of "get_camera_health": identity, "OK" or "WARN", power, thermal state,
// availability, recent state warnings (oldest first), findings and recommendations.
// A method result: written as the "result" of a response envelope.
class CameraHealthResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        Json::UtcDateTime TimestampUtc{};
        Results::Common::DiagnosticsCameraInfo Identity{};
        std::string Status{};
        CameraHealthPowerInfo Power{};
        CameraHealthThermalInfo Thermal{};
        CameraHealthAvailabilityInfo Availability{};
        std::vector<CameraHealthStateWarning> StateWarnings{};
        std::vector<std::string> Findings{};
        std::vector<std::string> Recommendations{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraHealthResult() = default;
    CameraHealthResult(Json::UtcDateTime timestampUtc, Results::Common::DiagnosticsCameraInfo identity,
                       std::string status, CameraHealthPowerInfo power, CameraHealthThermalInfo thermal,
                       CameraHealthAvailabilityInfo availability,
                       std::vector<CameraHealthStateWarning> stateWarnings, std::vector<std::string> findings,
                       std::vector<std::string> recommendations);
    explicit CameraHealthResult(Fields fields) : fields_(std::move(fields)) {}

    Json::UtcDateTime TimestampUtc() const { return fields_.TimestampUtc; }
    const Results::Common::DiagnosticsCameraInfo& Identity() const { return fields_.Identity; }
    const std::string& Status() const { return fields_.Status; }
    const CameraHealthPowerInfo& Power() const { return fields_.Power; }
    const CameraHealthThermalInfo& Thermal() const { return fields_.Thermal; }
    const CameraHealthAvailabilityInfo& Availability() const { return fields_.Availability; }
    const std::vector<CameraHealthStateWarning>& StateWarnings() const { return fields_.StateWarnings; }
    const std::vector<std::string>& Findings() const { return fields_.Findings; }
    const std::vector<std::string>& Recommendations() const { return fields_.Recommendations; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraHealthResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
