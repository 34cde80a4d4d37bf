#include "diagnostics/contract/results/ReadyEventData.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results {

ReadyEventData::ReadyEventData(std::string apiVersion, bool cameraConnected,
                               Results::Common::RuntimeSupportInfo runtimeSupport,
                               std::vector<std::string> capabilities)
    : fields_{std::move(apiVersion), cameraConnected, std::move(runtimeSupport), std::move(capabilities)} {}

const Lumiq::Json::JsonObjectSchema<ReadyEventData::Fields>& ReadyEventData::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema("Lumiqhost.Diagnostics.Contracts.Results.ReadyEventData",
                                                 "ReadyEventData", true,
                                                 {
                                                     MemberField<&Fields::ApiVersion>("apiVersion"),
                                                     MemberField<&Fields::CameraConnected>("cameraConnected"),
                                                     MemberField<&Fields::RuntimeSupport>("runtimeSupport"),
                                                     MemberField<&Fields::Capabilities>("capabilities"),
                                                 });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
