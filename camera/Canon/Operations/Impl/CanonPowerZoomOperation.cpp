/*
 * Sends one power-zoom drive command to a camera through the SDK operation queue. The requested
 * drive type is translated twice before anything is queued: into its JSON text for the log lines,
 * and into the SDK's own drive value for the command. The queued callback works on copies of
 * these, so it needs neither this object nor the caller's arguments.
 */
#include "camera/Canon/Operations/Impl/CanonPowerZoomOperation.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonEnum.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Operations/Impl/PowerZoomDriveTypeExtensions.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;

CanonPowerZoomOperation::CanonPowerZoomOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                                 const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)), logger_(loggerFactory.CreateLogger(kSourceContext)) {}

CanonOperationResult<> CanonPowerZoomOperation::PowerZoomDriveAsync(
    const std::shared_ptr<State::CameraListItem>& camera, PowerZoomDriveType powerZoomDriveType,
    const Lumiq::Coord::CancellationToken& token) {
    std::string wireValue;
    // The codec appends to the string, so wireValue has to start out empty.
    Lumiq::Json::JsonCodec<PowerZoomDriveType>::AppendText(wireValue, powerZoomDriveType);
    logger_.Debug("Executing PowerZoomDriveAsync with PowerZoomDriveType: {PowerZoomDriveType}",
                  Lumiq::Log::LogValue::Enumeration(wireValue, powerZoomDriveType));
    const EDSDKLib::EdsDrivePowerZoom drive =
        PowerZoomDriveTypeExtensions::ToEdsDrivePowerZoom(powerZoomDriveType);
    return queue_->ExecuteOperationAsync(
        [camera, drive, wireValue = Lumiq::Log::LogValue::Enumeration(wireValue, powerZoomDriveType),
         logger = logger_](CanonOperationContext<>& context) {
            // Set before the SDK call, so the text names the command and the drive value whichever
            // way the call ends.
            context.Message = "EdsSendCommand(kEdsCameraCommand_DrivePowerZoom, " +
                              std::string(PowerZoomDriveTypeExtensions::Name(drive)) + ")";
            // The camera's reference is read when the callback runs, not when it is queued.
            const std::uint32_t error =
                EDSDKLib::EDSDK::EdsSendCommand(camera->CameraReference(), kEdsCameraCommand_DrivePowerZoom,
                                                static_cast<std::int32_t>(drive));
            // A failure is logged here and still passed on to Conclude, so the caller gets the
            // error code as well as the log line.
            if (error != 0) {
                logger.Error(
                    "Failed to execute PowerZoomDrive on camera {CameraId} with PowerZoomDriveType: "
                    "{PowerZoomDriveType}. Error: {Error}",
                    State::CameraListItemExtensions::GetId(*camera), wireValue,
                    EDSDKLib::Utils::ErrorMapping::ToErrorName(error));
            }
            return OperationTrace::Conclude(context, error);
        },
        token, "PowerZoomDriveAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
