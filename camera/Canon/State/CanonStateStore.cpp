/*
 * Keeps the current camera list and the counts of handed-over event references, each under a mutex
 * of its own, so tracking a reference does not wait for a list swap. Readers receive a shared
 * pointer or a map copy and go on working with it after the lock is gone. Clearing follows the
 * same pattern: it takes a snapshot, clears that without a lock, and locks again only to remove
 * it. Termination wraps this clearing and resets the SDK flag on the way out.
 */
#include "camera/Canon/State/CanonStateStore.hpp"

#include <utility>

namespace Lumiqhost::Canon::State {

CanonStateStore::CanonStateStore(const Lumiq::Log::LoggerFactory& loggers,
                                 std::shared_ptr<const IEdsdkRunState> runState)
    : logger_(loggers.CreateLogger(kSourceContext)), runState_(std::move(runState)) {}

std::shared_ptr<CameraList> CanonStateStore::GetCameraList() const {
    std::lock_guard lock(listMutex_);
    return cameraList_;
}

void CanonStateStore::SetCameraList(std::shared_ptr<CameraList> list) {
    std::lock_guard lock(listMutex_);
    // The parameter outlives the local lock, so if the displaced list has no other owner its
    // destructor runs after the mutex is free.
    cameraList_.swap(list);
    // The displaced list (in `list`) is let go here; clearing it is its replacer's job.
}

void CanonStateStore::TrackEventObjectRef(EDSDKLib::EdsRef objectRef) {
    std::lock_guard lock(countsMutex_);
    ++eventObjectRefCounts_[objectRef];
}

void CanonStateStore::UntrackEventObjectRef(EDSDKLib::EdsRef objectRef) {
    std::lock_guard lock(countsMutex_);
    // Every file the camera announces comes with a new reference: an entry kept at 0 would stay
    // for the whole run.
    const auto found = eventObjectRefCounts_.find(objectRef);
    if (found == eventObjectRefCounts_.end()) {
        return;
    }
    // With a count of 2 the entry goes to 1 and stays; with 1 it is erased instead of being stored
    // as 0.
    if (found->second > 1) {
        --found->second;
    } else {
        eventObjectRefCounts_.erase(found);
    }
}

ReferenceCounts CanonStateStore::EventObjectRefCounts() const {
    std::lock_guard lock(countsMutex_);
    return eventObjectRefCounts_;
}

ReferenceCounts CanonStateStore::GetHeldReferences() const {
    ReferenceCounts held;
    if (const std::shared_ptr<CameraList> list = GetCameraList()) {
        list->CollectHeldReferences(held);
    }
    // The list and the event counts are read one after the other, not under a common lock, so the
    // sum can mix two moments. A reference the model holds once and the callbacks handed over
    // twice comes out as 3.
    for (const auto& [reference, count] : EventObjectRefCounts()) {
        if (count > 0) {
            held[reference] += count;
        }
    }
    return held;
}

void CanonStateStore::ReleaseResourcesAsync(const Lumiq::Coord::CancellationToken& token) {
    const std::shared_ptr<CameraList> list = GetCameraList();
    if (!list) {
        return;
    }
    logger_.Debug("Releasing resources of CanonStateStore");
    if (runState_->IsSdkRunning()) {
        list->ClearAsync(token);
    } else {
        logger_.Debug("EDSDK is not running: dropping the camera references without SDK calls");
        list->DropReferences();
    }
    std::lock_guard lock(listMutex_);
    // The clear ran unlocked, so another list may have been stored by now; comparing the pointers
    // keeps that one.
    if (cameraList_ == list) {
        cameraList_.reset();
    }
}

void CanonStateStore::TerminateAsync(const Lumiq::Coord::CancellationToken& token) {
    struct TerminateFinally {
        CanonStateStore& store;
        // Runs on a normal return and on an exception alike, after the release attempt, while the
        // exception goes on to the caller.
        ~TerminateFinally() {
            store.logger_.Debug("Terminating CanonStateStore");
            store.SetSdkInitialized(false);
        }
    } finally{*this};
    ReleaseResourcesAsync(token);
}

}  // namespace Lumiqhost::Canon::State
