#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

DiagnosticsApiEvent::DiagnosticsApiEvent(std::string method, std::shared_ptr<const IDiagnosticsApiData> data)
    : fields_{std::move(method), std::move(data)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsApiEvent::Fields>& DiagnosticsApiEvent::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Common.DiagnosticsApiEvent", "DiagnosticsApiEvent", true,
        {
            MemberField<&Fields::Method>("method"),
            MemberField<&Fields::Data>("data"),
            ConstantField<Fields>("kind", std::string("event")),
            ConstantField<Fields>("id", std::optional<std::string>()),
            ConstantField<Fields>("ok", std::optional<bool>()),
            ConstantField<Fields>("result", std::shared_ptr<const IDiagnosticsApiResult>()),
            ConstantField<Fields>("error", std::optional<Results::Error::DiagnosticsApiError>()),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
