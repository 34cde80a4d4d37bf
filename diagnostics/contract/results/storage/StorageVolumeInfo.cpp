#include "diagnostics/contract/results/storage/StorageVolumeInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

StorageVolumeInfo::StorageVolumeInfo(std::int32_t index, std::string name, std::string path,
                                     std::int64_t freeBytes, std::int64_t totalBytes, bool writable)
    : fields_{index, std::move(name), std::move(path), freeBytes, totalBytes, writable} {}

const Lumiq::Json::JsonObjectSchema<StorageVolumeInfo::Fields>& StorageVolumeInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Storage.StorageVolumeInfo", "StorageVolumeInfo", true,
        {
            MemberField<&Fields::Index>("index"),
            MemberField<&Fields::Name>("name"),
            MemberField<&Fields::Path>("path"),
            MemberField<&Fields::FreeBytes>("freeBytes"),
            MemberField<&Fields::TotalBytes>("totalBytes"),
            MemberField<&Fields::Writable>("writable"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
