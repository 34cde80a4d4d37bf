#include "diagnostics/contract/features/identity/DiscoveredPropertiesFile.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Features::Identity {

DiscoveredPropertiesFile::DiscoveredPropertiesFile(
    std::int32_t version,
    std::optional<Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>>> perCamera)
    : fields_{version, std::move(perCamera)} {}

const Lumiq::Json::JsonObjectSchema<DiscoveredPropertiesFile::Fields>&
DiscoveredPropertiesFile::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Features.Identity.DiscoveredPropertiesFile", "DiscoveredPropertiesFile", true,
        {
            MemberField<&Fields::Version>("version"),
            MemberField<&Fields::PerCamera>("perCamera"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
