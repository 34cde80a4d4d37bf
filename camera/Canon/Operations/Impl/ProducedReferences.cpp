/*
 * Sorts references under one mutex, so that each Keep falls wholly before or wholly after Abandon.
 */
#include "camera/Canon/Operations/Impl/ProducedReferences.hpp"

#include <utility>

#include "sdk/EDSDKLib/EDSDK.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

bool ProducedReferences::Keep(EDSDKLib::EdsRef reference) {
    std::lock_guard lock(mutex_);
    if (abandoned_) {
        EDSDKLib::EDSDK::EdsRelease(reference);
        return false;
    }
    pending_.push_back(reference);
    return true;
}

void ProducedReferences::TakeOver(EDSDKLib::EdsRef reference) {
    std::lock_guard lock(mutex_);
    // Removes all entries equal to `reference`; one that is not pending changes nothing.
    std::erase(pending_, reference);
}

std::vector<EDSDKLib::EdsRef> ProducedReferences::Abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    // Leaves `pending_` empty, so a second Abandon does not return the same references again.
    return std::exchange(pending_, {});
}

}  // namespace Lumiqhost::Canon::Operations::Impl
