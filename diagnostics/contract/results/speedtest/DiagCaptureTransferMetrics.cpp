#include "diagnostics/contract/results/speedtest/DiagCaptureTransferMetrics.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureTransferMetrics::DiagCaptureTransferMetrics(std::string fileName, std::int64_t sizeBytes,
                                                       std::int64_t captureWaitMs,
                                                       std::int64_t transferDurationMs,
                                                       double throughputMiBps, std::string localPath,
                                                       DiagCaptureShotTimeline shotTimeline,
                                                       std::optional<DiagCaptureLatencyTrend> latencyTrend)
    : fields_{std::move(fileName),     sizeBytes,
              captureWaitMs,           transferDurationMs,
              throughputMiBps,         std::move(localPath),
              std::move(shotTimeline), std::move(latencyTrend)} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureTransferMetrics::Fields>&
DiagCaptureTransferMetrics::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureTransferMetrics",
        "DiagCaptureTransferMetrics", true,
        {
            MemberField<&Fields::FileName>("fileName"),
            MemberField<&Fields::SizeBytes>("sizeBytes"),
            MemberField<&Fields::CaptureWaitMs>("captureWaitMs"),
            MemberField<&Fields::TransferDurationMs>("transferDurationMs"),
            MemberField<&Fields::ThroughputMiBps>("throughputMiBps"),
            MemberField<&Fields::LocalPath>("localPath"),
            MemberField<&Fields::ShotTimeline>("shotTimeline"),
            MemberField<&Fields::LatencyTrend>("latencyTrend"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
