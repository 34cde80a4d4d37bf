#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

DiagnosticsApiResponse::DiagnosticsApiResponse(std::string id,
                                               std::shared_ptr<const IDiagnosticsApiResult> result)
    : fields_{std::move(id), std::move(result)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsApiResponse::Fields>& DiagnosticsApiResponse::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Common.DiagnosticsApiResponse", "DiagnosticsApiResponse",
        true,
        {
            MemberField<&Fields::Id>("id"),
            MemberField<&Fields::Result>("result"),
            ConstantField<Fields>("kind", std::string("response")),
            ConstantField<Fields>("ok", std::optional<bool>(true)),
            ConstantField<Fields>("method", std::optional<std::string>()),
            ConstantField<Fields>("error", std::optional<Results::Error::DiagnosticsApiError>()),
            ConstantField<Fields>("data", std::shared_ptr<const IDiagnosticsApiData>()),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
