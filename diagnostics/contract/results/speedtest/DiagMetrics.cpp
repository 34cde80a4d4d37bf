#include "diagnostics/contract/results/speedtest/DiagMetrics.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagMetrics::DiagMetrics(DiagSessionMetrics session,
                         std::optional<DiagCaptureTransferMetrics> captureTransfer)
    : fields_{std::move(session), std::move(captureTransfer)} {}

const Lumiq::Json::JsonObjectSchema<DiagMetrics::Fields>& DiagMetrics::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagMetrics", "DiagMetrics", true,
        {
            MemberField<&Fields::Session>("session"),
            MemberField<&Fields::CaptureTransfer>("captureTransfer"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
