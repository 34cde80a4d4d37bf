#include "diagnostics/contract/results/speedtest/DiagCaptureLatencyTrend.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureLatencyTrend::DiagCaptureLatencyTrend(
    std::string cameraModel, std::int32_t sampleCount, std::optional<std::int64_t> endToEndP50Ms,
    std::optional<std::int64_t> endToEndP95Ms, std::optional<std::int64_t> cameraToEventP50Ms,
    std::optional<std::int64_t> cameraToEventP95Ms, std::optional<std::int64_t> downloadP50Ms,
    std::optional<std::int64_t> downloadP95Ms, std::optional<std::int64_t> hostFinalizeP50Ms,
    std::optional<std::int64_t> hostFinalizeP95Ms)
    : fields_{std::move(cameraModel),        sampleCount,
              std::move(endToEndP50Ms),      std::move(endToEndP95Ms),
              std::move(cameraToEventP50Ms), std::move(cameraToEventP95Ms),
              std::move(downloadP50Ms),      std::move(downloadP95Ms),
              std::move(hostFinalizeP50Ms),  std::move(hostFinalizeP95Ms)} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureLatencyTrend::Fields>& DiagCaptureLatencyTrend::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureLatencyTrend",
        "DiagCaptureLatencyTrend", true,
        {
            MemberField<&Fields::CameraModel>("cameraModel"),
            MemberField<&Fields::SampleCount>("sampleCount"),
            MemberField<&Fields::EndToEndP50Ms>("endToEndP50Ms"),
            MemberField<&Fields::EndToEndP95Ms>("endToEndP95Ms"),
            MemberField<&Fields::CameraToEventP50Ms>("cameraToEventP50Ms"),
            MemberField<&Fields::CameraToEventP95Ms>("cameraToEventP95Ms"),
            MemberField<&Fields::DownloadP50Ms>("downloadP50Ms"),
            MemberField<&Fields::DownloadP95Ms>("downloadP95Ms"),
            MemberField<&Fields::HostFinalizeP50Ms>("hostFinalizeP50Ms"),
            MemberField<&Fields::HostFinalizeP95Ms>("hostFinalizeP95Ms"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
