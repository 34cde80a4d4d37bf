#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Events {

// The callback context of one camera's event handlers: the camera (none once the context is retired by
// a close) and the camera's index at allocation. Created and retired by the session operation, read by
// the SDK callbacks on any thread; the camera is copied out under a short mutex (never the SDK lock).
class CanonEventHandlerContext {
  public:
    // The index of a context value that identifies no callback context.
    static constexpr std::uint32_t kNoCamIndex = 0xFFFFFFFF;

    CanonEventHandlerContext(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex)
        : camera_(std::move(camera)), camIndex_(camIndex) {}

    std::shared_ptr<State::CameraListItem> Camera() const {
        std::lock_guard lock(mutex_);
        return camera_;
    }
    std::uint32_t CamIndex() const noexcept { return camIndex_; }

    // Clears `Camera`; later events of this context carry its index and no camera.
    void Retire() noexcept {
        std::shared_ptr<State::CameraListItem> retired;
        std::lock_guard lock(mutex_);
        retired.swap(camera_);
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<State::CameraListItem> camera_;  // guarded by mutex_
    const std::uint32_t camIndex_;
};

}  // namespace Lumiqhost::Canon::Events
