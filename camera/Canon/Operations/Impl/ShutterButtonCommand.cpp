/*
 * Sends one shutter-button state to the camera and notes on the camera item whether a release is
 * still due. Send writes the trace, calls the SDK, updates that note from the state and the error
 * together, and only then reports the outcome, so the note is right on the failure path too.
 */
#include "camera/Canon/Operations/Impl/ShutterButtonCommand.hpp"

#include <cstdint>

#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EdsShutterButton;

std::string ShutterButtonCommand::ButtonName(EdsShutterButton state) {
    switch (state) {
        case EdsShutterButton::CameraCommand_ShutterButton_OFF:
            return "CameraCommand_ShutterButton_OFF";
        case EdsShutterButton::CameraCommand_ShutterButton_Halfway:
            return "CameraCommand_ShutterButton_Halfway";
        case EdsShutterButton::CameraCommand_ShutterButton_Completely:
            return "CameraCommand_ShutterButton_Completely";
        case EdsShutterButton::CameraCommand_ShutterButton_Halfway_NonAF:
            return "CameraCommand_ShutterButton_Halfway_NonAF";
        case EdsShutterButton::CameraCommand_ShutterButton_Completely_NonAF:
            return "CameraCommand_ShutterButton_Completely_NonAF";
    }
    // The cast is to the same signed type that Send passes to the SDK, so the trace shows the
    // number the camera was sent.
    return std::to_string(static_cast<std::int32_t>(state));
}

std::string ShutterButtonCommand::Trace(EdsShutterButton state, const std::string& cameraId) {
    return "EdsSendCommand(kEdsCameraCommand_PressShutterButton, " + ButtonName(state) + ") for camera " +
           cameraId;
}

bool ShutterButtonCommand::Send(CanonOperationContext<>& context, State::CameraListItem& camera,
                                EdsShutterButton state, const Lumiq::Log::Logger& logger) {
    const std::string id = State::CameraListItemExtensions::GetId(camera);
    // Appended before the call, so text from earlier steps of the same function stays and the
    // outcome suffix lands right behind this command.
    context.Message += Trace(state, id);
    const std::uint32_t error = EDSDKLib::EDSDK::EdsSendCommand(
        camera.CameraReference(), kEdsCameraCommand_PressShutterButton, static_cast<std::int32_t>(state));
    // A press that ends in EDS_ERR_INVALID_PARAMETER leaves the flag as it was and does not clear
    // it, since an earlier press may still be owed its release. A release that fails also changes
    // nothing, so the debt stays on record.
    if (state != EdsShutterButton::CameraCommand_ShutterButton_OFF) {
        if (error != EDS_ERR_INVALID_PARAMETER) {
            camera.SetShutterReleaseOwed(true);
        }
    } else if (error == EDS_ERR_OK) {
        camera.SetShutterReleaseOwed(false);
    }
    if (error != EDS_ERR_OK) {
        logger.Error(
            "EdsSendCommand(kEdsCameraCommand_PressShutterButton) status: {Status} for camera {CameraId} "
            "Error: {Error}",
            ButtonName(state), id, EDSDKLib::Utils::ErrorMapping::ToErrorName(error));
        return OperationTrace::Fail(context, error);
    }
    return OperationTrace::Succeed(context);
}

}  // namespace Lumiqhost::Canon::Operations::Impl
