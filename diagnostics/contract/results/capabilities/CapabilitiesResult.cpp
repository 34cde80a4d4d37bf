#include "diagnostics/contract/results/capabilities/CapabilitiesResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

CapabilitiesResult::CapabilitiesResult(std::string apiVersion, BuildInfoResult buildInfo,
                                       Results::Common::RuntimeSupportInfo runtimeSupport,
                                       std::string defaultSelection, std::vector<CommandDescriptor> commands)
    : fields_{std::move(apiVersion), std::move(buildInfo), std::move(runtimeSupport),
              std::move(defaultSelection), std::move(commands)} {}

const Lumiq::Json::JsonObjectSchema<CapabilitiesResult::Fields>& CapabilitiesResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Capabilities.CapabilitiesResult", "CapabilitiesResult", true,
        {
            MemberField<&Fields::ApiVersion>("apiVersion"),
            MemberField<&Fields::BuildInfo>("buildInfo"),
            MemberField<&Fields::RuntimeSupport>("runtimeSupport"),
            MemberField<&Fields::DefaultSelection>("defaultSelection"),
            MemberField<&Fields::Commands>("commands"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
