#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The SDK references that the queued steps of one multi-step operation have produced and the operation
// has not yet taken over. A step that finishes after its caller gave up would otherwise drop its
// reference with its verdict: once the operation is abandoned, a step releases what it produces at once
// (it runs on the SDK thread, under the SDK lock), and the operation gets back, for release, what was
// produced earlier and never taken over. Shared by the operation and its steps; any thread.
class ProducedReferences {
  public:
    // In a queued step: keeps `reference` for the operation; when the operation was abandoned, releases
    // it at once instead and answers false.
    bool Keep(EDSDKLib::EdsRef reference);
    // The operation owns `reference` from now on (for instance through a camera list).
    void TakeOver(EDSDKLib::EdsRef reference);
    // Marks the operation abandoned; the references kept and never taken over, for the caller to release.
    std::vector<EDSDKLib::EdsRef> Abandon();

  private:
    std::mutex mutex_;
    bool abandoned_ = false;                 // guarded by mutex_
    std::vector<EDSDKLib::EdsRef> pending_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Operations::Impl
