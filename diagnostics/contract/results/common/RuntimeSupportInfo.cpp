#include "diagnostics/contract/results/common/RuntimeSupportInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

RuntimeSupportInfo::RuntimeSupportInfo(bool downloadFile, bool runSpeedTest)
    : fields_{downloadFile, runSpeedTest} {}

const Lumiq::Json::JsonObjectSchema<RuntimeSupportInfo::Fields>& RuntimeSupportInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Common.RuntimeSupportInfo", "RuntimeSupportInfo", true,
        {
            MemberField<&Fields::DownloadFile>("downloadFile"),
            MemberField<&Fields::RunSpeedTest>("runSpeedTest"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
