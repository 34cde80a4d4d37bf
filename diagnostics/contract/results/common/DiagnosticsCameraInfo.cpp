#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

DiagnosticsCameraInfo::DiagnosticsCameraInfo(std::int32_t index, std::string model, std::string port)
    : fields_{index, std::move(model), std::move(port)} {}

const Lumiq::Json::JsonObjectSchema<DiagnosticsCameraInfo::Fields>& DiagnosticsCameraInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Common.DiagnosticsCameraInfo", "DiagnosticsCameraInfo", true,
        {
            MemberField<&Fields::Index>("index"),
            MemberField<&Fields::Model>("model"),
            MemberField<&Fields::Port>("port"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
