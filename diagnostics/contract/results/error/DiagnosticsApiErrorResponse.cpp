#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Error {

DiagnosticsApiErrorResponse::DiagnosticsApiErrorResponse(std::string id, DiagnosticsApiError error)
    : fields_{std::move(id), std::move(error)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsApiErrorResponse::Fields>&
DiagnosticsApiErrorResponse::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Error.DiagnosticsApiErrorResponse",
        "DiagnosticsApiErrorResponse", true,
        {
            MemberField<&Fields::Id>("id"),
            MemberField<&Fields::Error>("error"),
            ConstantField<Fields>("kind", std::string("response")),
            ConstantField<Fields>("ok", std::optional<bool>(false)),
            ConstantField<Fields>("method", std::optional<std::string>()),
            ConstantField<Fields>("result", std::shared_ptr<const Results::Common::IDiagnosticsApiResult>()),
            ConstantField<Fields>("data", std::shared_ptr<const Results::Common::IDiagnosticsApiData>()),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Error
