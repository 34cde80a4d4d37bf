#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Latency percentiles over a model's recent passed shots; a percentile is absent
// when too few shots have that timing.
class DiagCaptureLatencyTrend final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string CameraModel{};
        std::int32_t SampleCount{};
        std::optional<std::int64_t> EndToEndP50Ms{};
        std::optional<std::int64_t> EndToEndP95Ms{};
        std::optional<std::int64_t> CameraToEventP50Ms{};
        std::optional<std::int64_t> CameraToEventP95Ms{};
        std::optional<std::int64_t> DownloadP50Ms{};
        std::optional<std::int64_t> DownloadP95Ms{};
        std::optional<std::int64_t> HostFinalizeP50Ms{};
        std::optional<std::int64_t> HostFinalizeP95Ms{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureLatencyTrend() = default;
    DiagCaptureLatencyTrend(
        std::string cameraModel, std::int32_t sampleCount, std::optional<std::int64_t> endToEndP50Ms,
        std::optional<std::int64_t> endToEndP95Ms, std::optional<std::int64_t> cameraToEventP50Ms,
        std::optional<std::int64_t> cameraToEventP95Ms, std::optional<std::int64_t> downloadP50Ms,
        std::optional<std::int64_t> downloadP95Ms, std::optional<std::int64_t> hostFinalizeP50Ms,
        std::optional<std::int64_t> hostFinalizeP95Ms);
    explicit DiagCaptureLatencyTrend(Fields fields) : fields_(std::move(fields)) {}

    const std::string& CameraModel() const { return fields_.CameraModel; }
    std::int32_t SampleCount() const { return fields_.SampleCount; }
    const std::optional<std::int64_t>& EndToEndP50Ms() const { return fields_.EndToEndP50Ms; }
    const std::optional<std::int64_t>& EndToEndP95Ms() const { return fields_.EndToEndP95Ms; }
    const std::optional<std::int64_t>& CameraToEventP50Ms() const { return fields_.CameraToEventP50Ms; }
    const std::optional<std::int64_t>& CameraToEventP95Ms() const { return fields_.CameraToEventP95Ms; }
    const std::optional<std::int64_t>& DownloadP50Ms() const { return fields_.DownloadP50Ms; }
    const std::optional<std::int64_t>& DownloadP95Ms() const { return fields_.DownloadP95Ms; }
    const std::optional<std::int64_t>& HostFinalizeP50Ms() const { return fields_.HostFinalizeP50Ms; }
    const std::optional<std::int64_t>& HostFinalizeP95Ms() const { return fields_.HostFinalizeP95Ms; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureLatencyTrend& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
