#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// What the camera reported for one directory item, with the item's SDK reference. An immutable record
// (value equality over the reference and every field of the SDK answer); any thread. It does not own
// the reference: whoever obtained it releases it.
class DirItemInfo {
  public:
    DirItemInfo(EDSDKLib::EdsRef itemReference, EDSDKLib::EdsDirectoryItemInfo info)
        : itemReference_(itemReference), info_(std::move(info)) {}

    // The SDK's folder flag is above 0.
    bool IsFolder() const noexcept { return info_.IsFolder > 0; }
    std::uint64_t Size() const noexcept { return info_.Size; }
    const std::string& Name() const noexcept { return info_.FileName; }
    // The SDK's time value read as unsigned seconds since 1970-01-01T00:00:00Z.
    std::chrono::sys_seconds LastModifiedUtc() const noexcept {
        return std::chrono::sys_seconds(std::chrono::seconds(info_.DateTime));
    }
    EDSDKLib::EdsRef ItemReference() const noexcept { return itemReference_; }
    const EDSDKLib::EdsDirectoryItemInfo& Info() const noexcept { return info_; }

    friend bool operator==(const DirItemInfo& left, const DirItemInfo& right) {
        const auto& a = left.info_;
        const auto& b = right.info_;
        return left.itemReference_ == right.itemReference_ && a.Size == b.Size && a.IsFolder == b.IsFolder &&
               a.GroupId == b.GroupId && a.Option == b.Option && a.FileName == b.FileName &&
               a.Format == b.Format && a.DateTime == b.DateTime;
    }

  private:
    EDSDKLib::EdsRef itemReference_;
    EDSDKLib::EdsDirectoryItemInfo info_;
};

}  // namespace Lumiqhost::Canon::Operations::Results
