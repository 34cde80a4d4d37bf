#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureLatencyTrend.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureShotTimeline.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Figures of the captured file: name, bytes, capture wait, transfer duration,
// throughput in MiB/s, local path, the shot timeline and the model's latency trend.
class DiagCaptureTransferMetrics final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string FileName{};
        std::int64_t SizeBytes{};
        std::int64_t CaptureWaitMs{};
        std::int64_t TransferDurationMs{};
        double ThroughputMiBps{};
        std::string LocalPath{};
        DiagCaptureShotTimeline ShotTimeline{};
        std::optional<DiagCaptureLatencyTrend> LatencyTrend{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureTransferMetrics() = default;
    DiagCaptureTransferMetrics(std::string fileName, std::int64_t sizeBytes, std::int64_t captureWaitMs,
                               std::int64_t transferDurationMs, double throughputMiBps, std::string localPath,
                               DiagCaptureShotTimeline shotTimeline,
                               std::optional<DiagCaptureLatencyTrend> latencyTrend);
    explicit DiagCaptureTransferMetrics(Fields fields) : fields_(std::move(fields)) {}

    const std::string& FileName() const { return fields_.FileName; }
    std::int64_t SizeBytes() const { return fields_.SizeBytes; }
    std::int64_t CaptureWaitMs() const { return fields_.CaptureWaitMs; }
    std::int64_t TransferDurationMs() const { return fields_.TransferDurationMs; }
    double ThroughputMiBps() const { return fields_.ThroughputMiBps; }
    const std::string& LocalPath() const { return fields_.LocalPath; }
    const DiagCaptureShotTimeline& ShotTimeline() const { return fields_.ShotTimeline; }
    const std::optional<DiagCaptureLatencyTrend>& LatencyTrend() const { return fields_.LatencyTrend; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureTransferMetrics& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
