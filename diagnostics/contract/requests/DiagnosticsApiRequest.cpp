#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Requests {

DiagnosticsApiRequest::DiagnosticsApiRequest(std::optional<std::string> id, std::optional<std::string> method,
                                             std::optional<Json::RawJson> parameters)
    : fields_{std::move(id), std::move(method), std::move(parameters)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsApiRequest::Fields>& DiagnosticsApiRequest::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Requests.DiagnosticsApiRequest", "DiagnosticsApiRequest", true,
        {
            MemberField<&Fields::Id>("id"),
            MemberField<&Fields::Method>("method"),
            MemberField<&Fields::Parameters>("parameters"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
