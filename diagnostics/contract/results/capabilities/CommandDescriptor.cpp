#include "diagnostics/contract/results/capabilities/CommandDescriptor.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

CommandDescriptor::CommandDescriptor(std::string method,
                                     std::optional<Json::OrderedMap<std::string>> parameters)
    : fields_{std::move(method), std::move(parameters)} {}

const Lumiq::Json::JsonObjectSchema<CommandDescriptor::Fields>& CommandDescriptor::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Capabilities.CommandDescriptor", "CommandDescriptor", true,
        {
            MemberField<&Fields::Method>("method"),
            MemberField<&Fields::Parameters>("parameters"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
