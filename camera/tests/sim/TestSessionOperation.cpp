#include "camera/tests/sim/TestSessionOperation.hpp"

#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"

namespace Lumiqhost::Tests::Sim {

namespace {

using Canon::CanonOperationContext;
using Canon::Operations::OperationTrace;
using Canon::State::CameraListItem;

}  // namespace

Canon::CanonOperationResult<> TestSessionOperation::OpenCameraAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    Canon::CanonOperationResult<> opened = queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsOpenSession";
            return OperationTrace::Conclude(context,
                                            EDSDKLib::EDSDK::EdsOpenSession(camera->CameraReference()));
        },
        token, "OpenCameraAsync");
    if (opened.IsSuccess()) {
        camera->SetCameraState(CameraListItem::CameraStateType::Opened);
    }
    return opened;
}

Canon::CanonOperationResult<> TestSessionOperation::CloseCameraAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    Canon::CanonOperationResult<> closed = queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsCloseSession";
            return OperationTrace::Conclude(context,
                                            EDSDKLib::EDSDK::EdsCloseSession(camera->CameraReference()));
        },
        token, "CloseCameraAsync");
    if (closed.IsSuccess()) {
        camera->SetCameraState(CameraListItem::CameraStateType::Closed);
    }
    return closed;
}

void TestSessionOperation::OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                                              const Lumiq::Coord::CancellationToken& token) {
    if (OpenCameraAsync(camera, token).IsSuccess()) {
        CloseCameraAsync(camera, token);
    }
}

Canon::CanonOperationResult<> TestSessionOperation::ExtendCameraShutDownTimerAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    return queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsSendCommand(ExtendShutDownTimer)";
            return OperationTrace::Conclude(context,
                                            EDSDKLib::EDSDK::EdsSendCommand(camera->CameraReference(), 1, 0));
        },
        token, "ExtendCameraShutDownTimerAsync");
}

}  // namespace Lumiqhost::Tests::Sim
