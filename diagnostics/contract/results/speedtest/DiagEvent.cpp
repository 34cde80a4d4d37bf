#include "diagnostics/contract/results/speedtest/DiagEvent.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagEvent::DiagEvent(Json::UtcDateTime ts, std::string type, std::string severity, std::string message,
                     std::optional<std::string> spanId, std::optional<std::string> cameraId)
    : fields_{ts,
              std::move(type),
              std::move(severity),
              std::move(message),
              std::move(spanId),
              std::move(cameraId)} {}

const Lumiq::Json::JsonObjectSchema<DiagEvent::Fields>& DiagEvent::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagEvent", "DiagEvent", true,
        {
            MemberField<&Fields::Ts>("ts"),
            MemberField<&Fields::Type>("type"),
            MemberField<&Fields::Severity>("severity"),
            MemberField<&Fields::Message>("message"),
            MemberField<&Fields::SpanId>("spanId"),
            MemberField<&Fields::CameraId>("cameraId"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
