#include "diagnostics/contract/results/speedtest/DiagError.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagError::DiagError(std::string code, std::string message, bool retryable, bool recoverable)
    : fields_{std::move(code), std::move(message), retryable, recoverable} {}

const Lumiq::Json::JsonObjectSchema<DiagError::Fields>& DiagError::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagError", "DiagError", true,
        {
            MemberField<&Fields::Code>("code"),
            MemberField<&Fields::Message>("message"),
            MemberField<&Fields::Retryable>("retryable"),
            MemberField<&Fields::Recoverable>("recoverable"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
