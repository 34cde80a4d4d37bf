#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/State/ReferenceCounts.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {

class CameraList;

// The one registry of the camera model (one per process): the current camera list, the object-event
// references the callbacks handed over and not yet given back, and whether a command started the SDK.
// Any thread: the list is a guarded snapshot, the flag an atomic, the counts a guarded map; the
// callbacks read and track without ever waiting for SDK work. The store never creates a list.
class ICanonStateStore {
  public:
    virtual ~ICanonStateStore() = default;

    virtual std::shared_ptr<CameraList> GetCameraList() const = 0;
    virtual void SetCameraList(std::shared_ptr<CameraList> list) = 0;

    virtual bool IsSdkInitialized() const noexcept = 0;
    virtual void SetSdkInitialized(bool initialized) noexcept = 0;

    // Counts one handed-over object reference (a new entry starts at 1).
    virtual void TrackEventObjectRef(EDSDKLib::EdsRef objectRef) = 0;
    // Counts one given back; a count never drops below 0, and a reference whose count reaches 0
    // (or that was never counted) has no entry, so the counts stay as many as the references out.
    virtual void UntrackEventObjectRef(EDSDKLib::EdsRef objectRef) = 0;
    // A copy of the counts: only references with a count above 0.
    virtual ReferenceCounts EventObjectRefCounts() const = 0;
    // Every reference the model holds (list, cameras, volumes) plus the positive event counts.
    virtual ReferenceCounts GetHeldReferences() const = 0;

    // Clears the current list (if any) and removes it.
    virtual void ReleaseResourcesAsync(const Lumiq::Coord::CancellationToken& token) = 0;
    // ReleaseResourcesAsync, then, also when that failed, clears the SDK-initialised flag.
    virtual void TerminateAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::State
