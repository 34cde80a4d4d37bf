#include "diagnostics/contract/results/speedtest/DiagSessionMetrics.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagSessionMetrics::DiagSessionMetrics(bool cameraConnected, std::int32_t busyRetries)
    : fields_{cameraConnected, busyRetries} {}

const Lumiq::Json::JsonObjectSchema<DiagSessionMetrics::Fields>& DiagSessionMetrics::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagSessionMetrics", "DiagSessionMetrics", true,
        {
            MemberField<&Fields::CameraConnected>("cameraConnected"),
            MemberField<&Fields::BusyRetries>("busyRetries"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
