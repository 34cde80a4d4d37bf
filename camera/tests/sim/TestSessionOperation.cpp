#include "camera/tests/sim/TestSessionOperation.hpp"

#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Tests::Sim {

namespace {

using Canon::CanonOperationContext;
using Canon::State::CameraListItem;

bool Conclude(CanonOperationContext<>& context, std::uint32_t error) {
    if (error != 0) {
        context.Message += " Error: " + EDSDKLib::Utils::ErrorMapping::ToErrorName(error);
        context.EdsError = error;
        return false;
    }
    context.Message += " OK";
    return true;
}

}  // namespace

Canon::CanonOperationResult<> TestSessionOperation::OpenCameraAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    Canon::CanonOperationResult<> opened = queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsOpenSession";
            return Conclude(context, EDSDKLib::EDSDK::EdsOpenSession(camera->CameraReference()));
        },
        token, "OpenCameraAsync");
    if (opened.IsSuccess()) {
        camera->SetCameraState(CameraListItem::CameraStateType::Opened);
    }
    return opened;
}

Canon::CanonOperationResult<> TestSessionOperation::CloseCameraAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    ++Closes;
    Canon::CanonOperationResult<> closed = queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsCloseSession";
            return Conclude(context, EDSDKLib::EDSDK::EdsCloseSession(camera->CameraReference()));
        },
        token, "CloseCameraAsync");
    if (closed.IsSuccess()) {
        camera->SetCameraState(CameraListItem::CameraStateType::Closed);
    }
    return closed;
}

void TestSessionOperation::OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                                              const Lumiq::Coord::CancellationToken& token) {
    ++OpenAndCloses;
    if (OpenCameraAsync(camera, token).IsSuccess()) {
        --Closes;  // counted as part of the open-and-close
        CloseCameraAsync(camera, token);
    }
}

Canon::CanonOperationResult<> TestSessionOperation::ExtendCameraShutDownTimerAsync(
    const std::shared_ptr<CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token) {
    ++Extends;
    return queue_->ExecuteOperationAsync(
        [camera](CanonOperationContext<>& context) {
            context.Message = "EdsSendCommand(ExtendShutDownTimer)";
            return Conclude(context, EDSDKLib::EDSDK::EdsSendCommand(camera->CameraReference(), 1, 0));
        },
        token, "ExtendCameraShutDownTimerAsync");
}

}  // namespace Lumiqhost::Tests::Sim
