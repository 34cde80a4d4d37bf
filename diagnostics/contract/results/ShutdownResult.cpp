#include "diagnostics/contract/results/ShutdownResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results {

ShutdownResult::ShutdownResult(bool shuttingDown) : fields_{shuttingDown} {}

const Lumiq::Json::JsonObjectSchema<ShutdownResult::Fields>& ShutdownResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema("Lumiqhost.Diagnostics.Contracts.Results.ShutdownResult",
                                                 "ShutdownResult", true,
                                                 {
                                                     MemberField<&Fields::ShuttingDown>("shuttingDown"),
                                                 });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
