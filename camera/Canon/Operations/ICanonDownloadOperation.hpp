#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Turns one camera file into one file on disk. DownloadImageAsync chooses the target from the camera's
// next-image settings and then transfers; DownloadFileAsync transfers to a target the caller chose. The
// file is written to the target name plus ".part" in chunks of at most 5,242,880 bytes, each one queued
// SDK call on the executor thread, and renamed over the target only once the whole file arrived and its
// stream was released: under the target name there is a whole file or none.
//
// Any thread; each call blocks until its queued steps ran. SDK and file failures come back as results
// whose data is always the byte count written so far. The caller's token ends the wait with
// OperationCanceledException (the stream is then still released); the monitor token, linked only into
// the chunk steps, ends the transfer with a failed result instead. `.part` and `.prog` files are never
// deleted. The directory-item reference stays the caller's. DownloadImageAsync sets `*targetPath` (when
// given) to the target it chose, once it chose one: the one path the file is written to.
class ICanonDownloadOperation {
  public:
    virtual ~ICanonDownloadOperation() = default;

    virtual CanonOperationResult<std::int64_t> DownloadImageAsync(
        EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
        const std::shared_ptr<State::CameraListItem>& camera, EDSDKLib::EdsProgressCallback progressCallback,
        const Lumiq::Coord::CancellationToken& monitorToken, const Lumiq::Coord::CancellationToken& token,
        std::string* targetPath) = 0;

    // `progressPath` and `progressCallback` none: no progress reports (pass both or neither).
    virtual CanonOperationResult<std::int64_t> DownloadFileAsync(
        EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
        const std::shared_ptr<State::CameraListItem>& camera, const std::string& fullPath,
        const std::optional<std::string>& progressPath, EDSDKLib::EdsProgressCallback progressCallback,
        const Lumiq::Coord::CancellationToken& monitorToken,
        const Lumiq::Coord::CancellationToken& token) = 0;

    virtual CanonOperationResult<> CancelDownloadAsync(EDSDKLib::EdsRef dirItemRef,
                                                       const std::shared_ptr<State::CameraListItem>& camera,
                                                       const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
