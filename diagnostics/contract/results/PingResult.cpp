#include "diagnostics/contract/results/PingResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results {

PingResult::PingResult(Json::UtcDateTime timestampUtc) : fields_{timestampUtc} {}

const Lumiq::Json::JsonObjectSchema<PingResult::Fields>& PingResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema("Lumiqhost.Diagnostics.Contracts.Results.PingResult",
                                                 "PingResult", true,
                                                 {
                                                     MemberField<&Fields::TimestampUtc>("timestampUtc"),
                                                 });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
