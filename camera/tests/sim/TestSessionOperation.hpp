#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"

namespace Lumiqhost::Tests::Sim {

// A session operation for tests against the simulator: a bare SDK session open and close over the real
// queue (no handlers, no settling, no retries), setting the camera's state as the real one does.
class TestSessionOperation final : public Canon::Operations::ICanonSessionOperation {
  public:
    TestSessionOperation(std::shared_ptr<Canon::ICanonOperationQueue> queue,
                         std::shared_ptr<const Canon::IEdsdkRunState> runState)
        : queue_(std::move(queue)), runState_(std::move(runState)) {}

    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                                  const Lumiq::Coord::CancellationToken& token);
    Canon::CanonOperationResult<> CloseCameraAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token) override;
    // EdsSendCommand(ExtendShutDownTimer), refused without an SDK call when the camera is no longer ready
    // for it once the queued function runs (SdkCommandReadiness).
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Canon::ICanonOperationQueue> queue_;
    const std::shared_ptr<const Canon::IEdsdkRunState> runState_;
};

}  // namespace Lumiqhost::Tests::Sim
