#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Tests::Sim {

// A session operation for tests against the simulator: a bare SDK session open and close over the real
// queue (no handlers, no settling, no retries), setting the camera's state as the real one does.
class TestSessionOperation final : public Canon::Operations::ICanonSessionOperation {
  public:
    explicit TestSessionOperation(std::shared_ptr<Canon::ICanonOperationQueue> queue)
        : queue_(std::move(queue)) {}

    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                                  const Lumiq::Coord::CancellationToken& token);
    Canon::CanonOperationResult<> CloseCameraAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token) override;
    // EdsSendCommand(ExtendShutDownTimer).
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Canon::ICanonOperationQueue> queue_;
};

}  // namespace Lumiqhost::Tests::Sim
