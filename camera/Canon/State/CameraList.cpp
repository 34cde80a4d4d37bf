/*
 * Builds and tears down the cameras of one enumeration. AddCamera publishes a longer copy of the
 * item list, and the clears walk that list before they let the list's own reference go. ClearAsync
 * goes through the SDK services, while DropReferences only forgets the pointers. Both end by
 * setting the invalidated flag, after which AddCamera throws.
 */
#include "camera/Canon/State/CameraList.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "camera/Canon/State/Impl/ReferenceRelease.hpp"

namespace Lumiqhost::Canon::State {

namespace {
std::atomic<std::int64_t> lastServiceId{0};
}  // namespace

std::int64_t CameraList::IssueServiceId(std::int64_t nowUnixMilliseconds) noexcept {
    std::int64_t last = lastServiceId.load(std::memory_order_relaxed);
    std::int64_t next;
    do {
        // With 1000 issued last, a clock at 1000 gives 1001, and a clock back at 990 then gives
        // 1002. A failed exchange reloads `last`, so the next round counts from the id another
        // thread has just issued.
        next = std::max(nowUnixMilliseconds, last + 1);
    } while (!lastServiceId.compare_exchange_weak(last, next, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed));
    return next;
}

CameraList::CameraList(EDSDKLib::EdsRef cameraListReference,
                       std::shared_ptr<const CameraModelServices> services)
    : cameraListPtr_(cameraListReference),
      services_(std::move(services)),
      serviceId_(IssueServiceId(services_->UnixTimeMilliseconds())) {}

std::shared_ptr<CameraListItem> CameraList::AddCamera(EDSDKLib::EdsRef cameraReference) {
    if (cameraReference == nullptr) {
        throw std::invalid_argument("Camera reference cannot be zero. (Parameter 'cameraReference')");
    }
    std::lock_guard lock(addMutex_);
    if (Invalidated()) {
        throw std::logic_error("CameraList is invalidated and cannot be modified.");
    }
    // The copy leaves snapshots already handed out unchanged. The old size is the new CameraId, so
    // a third camera gets 2; the lock keeps two adds from taking the same id.
    const std::shared_ptr<const ItemList> current = items_.Load();
    auto next = std::make_shared<ItemList>(*current);
    auto item = std::make_shared<CameraListItem>(static_cast<std::int32_t>(current->size()), serviceId_,
                                                 cameraReference, services_);
    next->push_back(item);
    items_.Store(std::move(next));
    return item;
}

void CameraList::ClearAsync(const Lumiq::Coord::CancellationToken& token) {
    if (Invalidated()) {
        return;
    }
    for (const std::shared_ptr<CameraListItem>& item : *Items()) {
        // An exception here leaves the list reference and the flag untouched, so a repeated clear
        // passes quickly over the items already invalidated and resumes at the one that failed.
        item->ClearAsync(token);
    }
    const EDSDKLib::EdsRef reference = cameraListPtr_.exchange(nullptr, std::memory_order_acq_rel);
    if (reference != nullptr) {
        Impl::ReleaseTakenReference(*services_, services_->ListLogger, reference, std::string(kResourceName));
    }
    // Setting the flag under addMutex_ waits for an AddCamera in progress; a later one sees the
    // flag.
    std::lock_guard lock(addMutex_);
    invalidated_.store(true, std::memory_order_release);
}

void CameraList::DropReferences() {
    for (const std::shared_ptr<CameraListItem>& item : *Items()) {
        item->DropReferences();
    }
    cameraListPtr_.store(nullptr, std::memory_order_release);
    std::lock_guard lock(addMutex_);
    invalidated_.store(true, std::memory_order_release);
}

void CameraList::CollectHeldReferences(ReferenceCounts& counts) const {
    if (const EDSDKLib::EdsRef reference = CameraListReference(); reference != nullptr) {
        ++counts[reference];
    }
    for (const std::shared_ptr<CameraListItem>& item : *Items()) {
        item->CollectHeldReferences(counts);
    }
}

}  // namespace Lumiqhost::Canon::State
