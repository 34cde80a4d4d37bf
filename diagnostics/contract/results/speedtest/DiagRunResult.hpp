#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"
#include "diagnostics/contract/results/speedtest/DiagError.hpp"
#include "diagnostics/contract/results/speedtest/DiagEventsSummary.hpp"
#include "diagnostics/contract/results/speedtest/DiagMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagSpan.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Result of "run_speed_test": the whole timed run. `SettingsSnapshot` and
// `Samples` are absent in every run the system makes; each finding is a JSON object
// ("code", "message", then optional members).
// A method result: written as the "result" of a response envelope.
class DiagRunResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string DiagnosticsSchemaVersion{};
        std::string RunId{};
        Json::UtcDateTime StartedAt{};
        Json::UtcDateTime FinishedAt{};
        std::string Status{};
        Results::Common::DiagnosticsCameraInfo Identity{};
        std::optional<Json::RawJson> SettingsSnapshot{};
        DiagMetrics Metrics{};
        std::vector<Json::RawJson> Findings{};
        std::vector<std::string> Recommendations{};
        std::vector<DiagError> Errors{};
        std::vector<DiagSpan> Spans{};
        DiagEventsSummary EventsSummary{};
        std::optional<Json::RawJson> Samples{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagRunResult() = default;
    DiagRunResult(std::string diagnosticsSchemaVersion, std::string runId, Json::UtcDateTime startedAt,
                  Json::UtcDateTime finishedAt, std::string status,
                  Results::Common::DiagnosticsCameraInfo identity,
                  std::optional<Json::RawJson> settingsSnapshot, DiagMetrics metrics,
                  std::vector<Json::RawJson> findings, std::vector<std::string> recommendations,
                  std::vector<DiagError> errors, std::vector<DiagSpan> spans, DiagEventsSummary eventsSummary,
                  std::optional<Json::RawJson> samples);
    explicit DiagRunResult(Fields fields) : fields_(std::move(fields)) {}

    const std::string& DiagnosticsSchemaVersion() const { return fields_.DiagnosticsSchemaVersion; }
    const std::string& RunId() const { return fields_.RunId; }
    Json::UtcDateTime StartedAt() const { return fields_.StartedAt; }
    Json::UtcDateTime FinishedAt() const { return fields_.FinishedAt; }
    const std::string& Status() const { return fields_.Status; }
    const Results::Common::DiagnosticsCameraInfo& Identity() const { return fields_.Identity; }
    const std::optional<Json::RawJson>& SettingsSnapshot() const { return fields_.SettingsSnapshot; }
    const DiagMetrics& Metrics() const { return fields_.Metrics; }
    const std::vector<Json::RawJson>& Findings() const { return fields_.Findings; }
    const std::vector<std::string>& Recommendations() const { return fields_.Recommendations; }
    const std::vector<DiagError>& Errors() const { return fields_.Errors; }
    const std::vector<DiagSpan>& Spans() const { return fields_.Spans; }
    const DiagEventsSummary& EventsSummary() const { return fields_.EventsSummary; }
    const std::optional<Json::RawJson>& Samples() const { return fields_.Samples; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagRunResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
