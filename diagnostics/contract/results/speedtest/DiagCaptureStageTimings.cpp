#include "diagnostics/contract/results/speedtest/DiagCaptureStageTimings.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureStageTimings::DiagCaptureStageTimings(DiagCaptureStageTiming triggerCommand,
                                                 DiagCaptureStageTiming download,
                                                 DiagCaptureStageTiming downloadComplete)
    : fields_{std::move(triggerCommand), std::move(download), std::move(downloadComplete)} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureStageTimings::Fields>& DiagCaptureStageTimings::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureStageTimings",
        "DiagCaptureStageTimings", true,
        {
            MemberField<&Fields::TriggerCommand>("triggerCommand"),
            MemberField<&Fields::Download>("download"),
            MemberField<&Fields::DownloadComplete>("downloadComplete"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
