#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"
#include "diagnostics/contract/results/storage/StorageVolumeInfo.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

// Result of "get_storage_info": the active index and the reported volumes in the
// camera's order.
// A method result: written as the "result" of a response envelope.
class StorageInfoResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t ActiveCameraIndex{};
        std::vector<StorageVolumeInfo> Volumes{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    StorageInfoResult() = default;
    StorageInfoResult(std::int32_t activeCameraIndex, std::vector<StorageVolumeInfo> volumes);
    explicit StorageInfoResult(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t ActiveCameraIndex() const { return fields_.ActiveCameraIndex; }
    const std::vector<StorageVolumeInfo>& Volumes() const { return fields_.Volumes; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const StorageInfoResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
