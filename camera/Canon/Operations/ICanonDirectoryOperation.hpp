#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Reads and deletes directory items (files and folders) on a camera's cards, each a single queued SDK
// call on the executor thread. Any thread may call. The item reference stays the caller's: neither call
// releases it. SDK failures are failed results (logged once at Error); a cancelled token ends the wait
// with OperationCanceledException. No call retries.
class ICanonDirectoryOperation {
  public:
    virtual ~ICanonDirectoryOperation() = default;

    virtual CanonOperationResult<Results::DirItemInfo> GetDirectoryItemInfoAsync(
        EDSDKLib::EdsRef itemReference, const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;

    virtual CanonOperationResult<> DeleteItemAsync(EDSDKLib::EdsRef itemReference,
                                                   const std::shared_ptr<State::CameraListItem>& camera,
                                                   const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
