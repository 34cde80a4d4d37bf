#include "diagnostics/contract/results/speedtest/DiagRunResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagRunResult::DiagRunResult(std::string diagnosticsSchemaVersion, std::string runId,
                             Json::UtcDateTime startedAt, Json::UtcDateTime finishedAt, std::string status,
                             Results::Common::DiagnosticsCameraInfo identity,
                             std::optional<Json::RawJson> settingsSnapshot, DiagMetrics metrics,
                             std::vector<Json::RawJson> findings, std::vector<std::string> recommendations,
                             std::vector<DiagError> errors, std::vector<DiagSpan> spans,
                             DiagEventsSummary eventsSummary, std::optional<Json::RawJson> samples)
    : fields_{std::move(diagnosticsSchemaVersion),
              std::move(runId),
              startedAt,
              finishedAt,
              std::move(status),
              std::move(identity),
              std::move(settingsSnapshot),
              std::move(metrics),
              std::move(findings),
              std::move(recommendations),
              std::move(errors),
              std::move(spans),
              std::move(eventsSummary),
              std::move(samples)} {}

const Lumiq::Json::JsonObjectSchema<DiagRunResult::Fields>& DiagRunResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagRunResult", "DiagRunResult", true,
        {
            MemberField<&Fields::DiagnosticsSchemaVersion>("diagnosticsSchemaVersion"),
            MemberField<&Fields::RunId>("runId"),
            MemberField<&Fields::StartedAt>("startedAt"),
            MemberField<&Fields::FinishedAt>("finishedAt"),
            MemberField<&Fields::Status>("status"),
            MemberField<&Fields::Identity>("identity"),
            MemberField<&Fields::SettingsSnapshot>("settingsSnapshot"),
            MemberField<&Fields::Metrics>("metrics"),
            MemberField<&Fields::Findings>("findings"),
            MemberField<&Fields::Recommendations>("recommendations"),
            MemberField<&Fields::Errors>("errors"),
            MemberField<&Fields::Spans>("spans"),
            MemberField<&Fields::EventsSummary>("eventsSummary"),
            MemberField<&Fields::Samples>("samples"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
