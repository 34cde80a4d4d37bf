#include "diagnostics/contract/results/storage/StorageInfoResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

StorageInfoResult::StorageInfoResult(std::int32_t activeCameraIndex, std::vector<StorageVolumeInfo> volumes)
    : fields_{activeCameraIndex, std::move(volumes)} {}

const Lumiq::Json::JsonObjectSchema<StorageInfoResult::Fields>& StorageInfoResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Storage.StorageInfoResult", "StorageInfoResult", true,
        {
            MemberField<&Fields::ActiveCameraIndex>("activeCameraIndex"),
            MemberField<&Fields::Volumes>("volumes"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
