#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Which camera of the camera layer's current list the diagnostics methods work on. The index is read
// against whatever list the store holds at the moment: a position the list lacks, or an invalidated
// entry, counts as no active camera. Any thread; holds no lock of its own (the store's list is a
// snapshot, the index an atomic).
class DiagnosticsCameraState {
  public:
    explicit DiagnosticsCameraState(std::shared_ptr<Canon::State::ICanonStateStore> stateStore);

    // -1 for none.
    std::int32_t ActiveCameraIndex() const noexcept {
        return activeCameraIndex_.load(std::memory_order_acquire);
    }
    void SetActiveCameraIndex(std::int32_t index) noexcept {
        activeCameraIndex_.store(index, std::memory_order_release);
    }

    // The active entry, or none (no list, negative index, outside the list, invalidated). The entry's
    // CameraState is not looked at.
    std::shared_ptr<Canon::State::CameraListItem> GetActiveCamera() const;
    // Entries of the current list, invalidated ones included; 0 without a list.
    std::int32_t GetCameraCount() const;
    // One entry per camera of the current list, in list order (absent texts as empty ones).
    std::vector<Contracts::Results::Common::DiagnosticsCameraInfo> GetCameraInfoList() const;

    const std::shared_ptr<Canon::State::ICanonStateStore>& StateStore() const noexcept { return stateStore_; }

  private:
    const std::shared_ptr<Canon::State::ICanonStateStore> stateStore_;
    std::atomic<std::int32_t> activeCameraIndex_{-1};
};

}  // namespace Lumiqhost::Diagnostics::Services
