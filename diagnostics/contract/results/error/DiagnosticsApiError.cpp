#include "diagnostics/contract/results/error/DiagnosticsApiError.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Error {

DiagnosticsApiError::DiagnosticsApiError(std::string code, std::string message)
    : fields_{std::move(code), std::move(message)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsApiError::Fields>& DiagnosticsApiError::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Error.DiagnosticsApiError", "DiagnosticsApiError", true,
        {
            MemberField<&Fields::Code>("code"),
            MemberField<&Fields::Message>("message"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Error
