#include "diagnostics/contract/results/capabilities/BuildInfoResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

BuildInfoResult::BuildInfoResult(std::string date, std::string branch, std::string commit,
                                 std::string version, std::string edsdk)
    : fields_{std::move(date), std::move(branch), std::move(commit), std::move(version), std::move(edsdk)} {}

const Lumiq::Json::JsonObjectSchema<BuildInfoResult::Fields>& BuildInfoResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Capabilities.BuildInfoResult", "BuildInfoResult", true,
        {
            MemberField<&Fields::Date>("date"),
            MemberField<&Fields::Branch>("branch"),
            MemberField<&Fields::Commit>("commit"),
            MemberField<&Fields::Version>("version"),
            MemberField<&Fields::Edsdk>("edsdk"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
