#include "diagnostics/contract/results/identity/CameraCapabilityEnumValue.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraCapabilityEnumValue::CameraCapabilityEnumValue(std::int32_t value, std::string label)
    : fields_{value, std::move(label)} {}

const Lumiq::Json::JsonObjectSchema<CameraCapabilityEnumValue::Fields>&
CameraCapabilityEnumValue::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraCapabilityEnumValue",
        "CameraCapabilityEnumValue", true,
        {
            MemberField<&Fields::Value>("value"),
            MemberField<&Fields::Label>("label"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
