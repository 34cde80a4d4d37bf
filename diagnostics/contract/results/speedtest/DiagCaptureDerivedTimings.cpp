#include "diagnostics/contract/results/speedtest/DiagCaptureDerivedTimings.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureDerivedTimings::DiagCaptureDerivedTimings(std::optional<std::int64_t> triggerAckMs,
                                                     std::optional<std::int64_t> cameraToEventMs,
                                                     std::optional<std::int64_t> downloadMs,
                                                     std::optional<std::int64_t> hostFinalizeMs,
                                                     std::optional<std::int64_t> endToEndMs,
                                                     std::optional<std::int64_t> captureWaitMs)
    : fields_{std::move(triggerAckMs),   std::move(cameraToEventMs), std::move(downloadMs),
              std::move(hostFinalizeMs), std::move(endToEndMs),      std::move(captureWaitMs)} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureDerivedTimings::Fields>&
DiagCaptureDerivedTimings::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureDerivedTimings",
        "DiagCaptureDerivedTimings", true,
        {
            MemberField<&Fields::TriggerAckMs>("triggerAckMs"),
            MemberField<&Fields::CameraToEventMs>("cameraToEventMs"),
            MemberField<&Fields::DownloadMs>("downloadMs"),
            MemberField<&Fields::HostFinalizeMs>("hostFinalizeMs"),
            MemberField<&Fields::EndToEndMs>("endToEndMs"),
            MemberField<&Fields::CaptureWaitMs>("captureWaitMs"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
