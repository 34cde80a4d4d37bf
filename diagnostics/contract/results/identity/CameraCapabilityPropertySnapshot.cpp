#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraCapabilityPropertySnapshot::CameraCapabilityPropertySnapshot(
    std::string category, std::string name, std::uint32_t propertyId, bool supported, bool canRead,
    bool canEnumerateValues, bool canSet, std::string supportLevel, std::string reason, std::string readState,
    std::optional<std::uint32_t> readError, std::optional<std::string> descriptorState,
    std::optional<std::uint32_t> descriptorError, std::optional<std::int32_t> dataType,
    std::optional<std::int32_t> dataSizeBytes, std::optional<std::int32_t> descriptorForm,
    std::optional<std::uint32_t> descriptorAccess, std::vector<std::int32_t> descriptorValues,
    std::vector<CameraCapabilityEnumValue> descriptorValueLabels)
    : fields_{std::move(category),
              std::move(name),
              propertyId,
              supported,
              canRead,
              canEnumerateValues,
              canSet,
              std::move(supportLevel),
              std::move(reason),
              std::move(readState),
              std::move(readError),
              std::move(descriptorState),
              std::move(descriptorError),
              std::move(dataType),
              std::move(dataSizeBytes),
              std::move(descriptorForm),
              std::move(descriptorAccess),
              std::move(descriptorValues),
              std::move(descriptorValueLabels)} {}

const Lumiq::Json::JsonObjectSchema<CameraCapabilityPropertySnapshot::Fields>&
CameraCapabilityPropertySnapshot::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraCapabilityPropertySnapshot",
        "CameraCapabilityPropertySnapshot", true,
        {
            MemberField<&Fields::Category>("category"),
            MemberField<&Fields::Name>("name"),
            MemberField<&Fields::PropertyId>("propertyId"),
            MemberField<&Fields::Supported>("supported"),
            MemberField<&Fields::CanRead>("canRead"),
            MemberField<&Fields::CanEnumerateValues>("canEnumerateValues"),
            MemberField<&Fields::CanSet>("canSet"),
            MemberField<&Fields::SupportLevel>("supportLevel"),
            MemberField<&Fields::Reason>("reason"),
            MemberField<&Fields::ReadState>("readState"),
            MemberField<&Fields::ReadError>("readError"),
            MemberField<&Fields::DescriptorState>("descriptorState"),
            MemberField<&Fields::DescriptorError>("descriptorError"),
            MemberField<&Fields::DataType>("dataType"),
            MemberField<&Fields::DataSizeBytes>("dataSizeBytes"),
            MemberField<&Fields::DescriptorForm>("descriptorForm"),
            MemberField<&Fields::DescriptorAccess>("descriptorAccess"),
            MemberField<&Fields::DescriptorValues>("descriptorValues"),
            MemberField<&Fields::DescriptorValueLabels>("descriptorValueLabels"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
