#pragma once

#include <cstdint>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations {

// Starting and stopping the SDK, and giving SDK references back. Start, stop and the clean-up after the
// stop run on the thread the platform asks for (the process main thread on macOS); the releases run on
// the executor thread. Any thread may call; every call blocks until its queued steps ran. SDK errors
// come back as results; a cancelled token raises OperationCanceledException (a native call that already
// runs is never interrupted).
class ICanonSdkLifecycleOperation {
  public:
    virtual ~ICanonSdkLifecycleOperation() = default;

    // Starts the SDK and marks it running on success, then pauses (the SDK settles); a cancellation in
    // the pause leaves the SDK started and marked running.
    virtual CanonOperationResult<> EdsInitializeSdkAsync(const Lumiq::Coord::CancellationToken& token) = 0;

    // Marks the SDK stopped, terminates it, runs the platform clean-up, with pauses between. A terminate
    // call that never ran (abandoned by the token) marks the SDK running again and rethrows.
    virtual CanonOperationResult<> EdsTerminateSdkAsync(const Lumiq::Coord::CancellationToken& token) = 0;

    // Releases `reference` once; the data is the count EdsRelease returned. With `zeroRequired`, a count
    // other than 0 is a failure (logged, EdsError 0); the reference has been released once either way.
    virtual CanonOperationResult<std::uint32_t> ReleaseResourceAsync(
        EDSDKLib::EdsRef reference, std::string_view resourceName,
        const Lumiq::Coord::CancellationToken& token, bool zeroRequired) = 0;

    // Gives back an object reference an object event delivered and nobody downloads: a transfer request
    // (0x208, 0x209) is cancelled first; the reference is released also when that cancel failed.
    virtual CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EDSDKLib::EdsRef objectReference, std::uint32_t objectEventCode,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
