#include "diagnostics/contract/requests/SelectCameraRequest.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Requests {

SelectCameraRequest::SelectCameraRequest(std::optional<std::int32_t> index, std::optional<std::string> port,
                                         std::optional<std::string> model)
    : fields_{std::move(index), std::move(port), std::move(model)} {}

const Lumiq::Json::JsonObjectSchema<SelectCameraRequest::Fields>& SelectCameraRequest::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Requests.SelectCameraRequest", "SelectCameraRequest", true,
        {
            MemberField<&Fields::Index>("index"),
            MemberField<&Fields::Port>("port"),
            MemberField<&Fields::Model>("model"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
