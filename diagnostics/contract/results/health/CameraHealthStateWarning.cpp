#include "diagnostics/contract/results/health/CameraHealthStateWarning.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

CameraHealthStateWarning::CameraHealthStateWarning(Json::UtcDateTime timestampUtc, std::uint32_t eventCode,
                                                   std::string eventName, std::uint32_t parameter)
    : fields_{timestampUtc, eventCode, std::move(eventName), parameter} {}

const Lumiq::Json::JsonObjectSchema<CameraHealthStateWarning::Fields>&
CameraHealthStateWarning::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Health.CameraHealthStateWarning", "CameraHealthStateWarning",
        true,
        {
            MemberField<&Fields::TimestampUtc>("timestampUtc"),
            MemberField<&Fields::EventCode>("eventCode"),
            MemberField<&Fields::EventName>("eventName"),
            MemberField<&Fields::Parameter>("parameter"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
