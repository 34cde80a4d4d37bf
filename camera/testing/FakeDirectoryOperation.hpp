#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Testing {

// A directory that answers the item read with `name`, a folder or a 100-byte file as `folder` says, or,
// with a `failure` message, fails it with that message and EDS_ERR_DEVICE_BUSY. A delete behaves as the
// operation queue does for a cancelled token (it is not run and ends with OperationCanceledException);
// otherwise it is recorded in `deleted` and fails with `deleteError` when that is set. Any thread.
class FakeDirectoryOperation final : public Operations::ICanonDirectoryOperation {
  public:
    CanonOperationResult<Operations::Results::DirItemInfo> GetDirectoryItemInfoAsync(
        EDSDKLib::EdsRef reference, const std::shared_ptr<State::CameraListItem>&,
        const Lumiq::Coord::CancellationToken&) override {
        std::lock_guard lock(mutex);
        if (failure) {
            return CanonOperationResult<Operations::Results::DirItemInfo>(false, *failure,
                                                                          EDS_ERR_DEVICE_BUSY, std::nullopt);
        }
        EDSDKLib::EdsDirectoryItemInfo info;
        info.FileName = name;
        info.IsFolder = folder ? 1 : 0;
        info.Size = 100;
        return CanonOperationResult<Operations::Results::DirItemInfo>(
            true, "OK", 0, Operations::Results::DirItemInfo(reference, info));
    }
    CanonOperationResult<> DeleteItemAsync(EDSDKLib::EdsRef itemReference,
                                           const std::shared_ptr<State::CameraListItem>&,
                                           const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        std::lock_guard lock(mutex);
        deleted.push_back(itemReference);
        return deleteError == 0
                   ? CanonOperationResult<>(true, "EdsDeleteDirectoryItem OK", 0)
                   : CanonOperationResult<>::CreateFailed("EdsDeleteDirectoryItem failed", deleteError);
    }

    std::mutex mutex;
    std::string name = "IMG_0001.JPG";      // guarded by mutex
    bool folder = false;                    // guarded by mutex
    std::optional<std::string> failure;     // guarded by mutex
    std::uint32_t deleteError = 0;          // guarded by mutex
    std::vector<EDSDKLib::EdsRef> deleted;  // guarded by mutex
};

}  // namespace Lumiqhost::Canon::Testing
