/*
 * Looks up a camera by running one linear search over the store's current list with different
 * match conditions. Both public lookups pass a lambda to the shared template, so they agree on
 * order, on the result for a missing list and on what happens to the output pointer. The camera
 * found is shared with the caller and stays alive even if the store's list is replaced afterwards.
 */
#include "camera/Canon/State/CanonStateStoreExtensions.hpp"

#include "camera/Canon/State/CameraExtensions.hpp"
#include "camera/Canon/State/CameraList.hpp"

namespace Lumiqhost::Canon::State {

namespace {

template <class Predicate>
bool FindFirst(const ICanonStateStore& store, Predicate matches, std::shared_ptr<CameraListItem>& item) {
    // Reset before the search, so a caller that reuses the pointer does not keep an earlier camera
    // when the answer is false.
    item.reset();
    const std::shared_ptr<CameraList> list = store.GetCameraList();
    if (!list) {
        return false;
    }
    for (const std::shared_ptr<CameraListItem>& candidate : *list->Items()) {
        if (matches(*candidate)) {
            item = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CanonStateStoreExtensions::TryFindCamera(const ICanonStateStore& store,
                                              const LumiqServerApi::Abstraction::ICamera& camera,
                                              std::shared_ptr<CameraListItem>& item) {
    return FindFirst(
        store,
        [&](const CameraListItem& candidate) { return CameraExtensions::IsCameraIdEqual(camera, candidate); },
        item);
}

bool CanonStateStoreExtensions::TryGetCameraByIndex(const ICanonStateStore& store, std::int32_t index,
                                                    std::shared_ptr<CameraListItem>& item) {
    return FindFirst(
        store, [index](const CameraListItem& candidate) { return candidate.CameraId() == index; }, item);
}

}  // namespace Lumiqhost::Canon::State
