#include "diagnostics/contract/results/identity/CameraCapabilitySummary.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraCapabilitySummary::CameraCapabilitySummary(std::int32_t bodyFull, std::int32_t bodyPartial,
                                                 std::int32_t bodyUnsupported, std::int32_t lensFull,
                                                 std::int32_t lensPartial, std::int32_t lensUnsupported,
                                                 std::int32_t dynamicFull, std::int32_t dynamicPartial,
                                                 std::int32_t dynamicUnsupported,
                                                 std::int32_t unsupportedCount)
    : fields_{bodyFull,        bodyPartial, bodyUnsupported, lensFull,           lensPartial,
              lensUnsupported, dynamicFull, dynamicPartial,  dynamicUnsupported, unsupportedCount} {}

const Lumiq::Json::JsonObjectSchema<CameraCapabilitySummary::Fields>& CameraCapabilitySummary::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraCapabilitySummary", "CameraCapabilitySummary",
        true,
        {
            MemberField<&Fields::BodyFull>("bodyFull"),
            MemberField<&Fields::BodyPartial>("bodyPartial"),
            MemberField<&Fields::BodyUnsupported>("bodyUnsupported"),
            MemberField<&Fields::LensFull>("lensFull"),
            MemberField<&Fields::LensPartial>("lensPartial"),
            MemberField<&Fields::LensUnsupported>("lensUnsupported"),
            MemberField<&Fields::DynamicFull>("dynamicFull"),
            MemberField<&Fields::DynamicPartial>("dynamicPartial"),
            MemberField<&Fields::DynamicUnsupported>("dynamicUnsupported"),
            MemberField<&Fields::UnsupportedCount>("unsupportedCount"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
