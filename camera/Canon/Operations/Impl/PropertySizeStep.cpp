/*
 * Asks the camera for one property's data type and size and leaves either the data or the error in
 * the context of the queued function.
 */
#include "camera/Canon/Operations/Impl/PropertySizeStep.hpp"

#include "camera/Canon/Operations/Impl/EdsDataTypeNames.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

bool PropertySizeStep::Run(CanonOperationContext<Results::PropertySizeInfo>& context,
                           const State::CameraListItem& camera, const std::string& cameraId,
                           std::uint32_t propertyId, const std::string& name,
                           const Lumiq::Log::Logger& logger) {
    EDSDKLib::EdsDataType dataType = EDSDKLib::EdsDataType::Unknown;
    std::int32_t size = 0;
    const std::uint32_t error =
        EDSDKLib::EDSDK::EdsGetPropertySize(camera.CameraReference(), propertyId, 0, dataType, size);
    if (error != 0) {
        const std::string errorName = EDSDKLib::Utils::ErrorMapping::ToErrorName(error);
        // Assigned, not appended as in OperationTrace::Fail, so any text already in Message is
        // replaced. The error name is kept in a local because the log line below uses it too.
        context.Message = "Camera: " + cameraId + " EdsGetPropertySize($" + name + ") Error: " + errorName;
        context.EdsError = error;
        logger.Error("Failed to get property size for {PropertyId} on camera {Camera}. Error: {Error}", name,
                     cameraId, errorName);
        return false;
    }
    // Set only once the call has succeeded, so a failure leaves Data untouched. A size of 4 with
    // type Int32 ends the trace in "dataSize:4 dataType:Int32".
    context.Data = Results::PropertySizeInfo{dataType, size};
    context.Message = "EdsGetPropertySize for " + name + " on camera " + cameraId +
                      " dataSize:" + std::to_string(size) + " dataType:" + EdsDataTypeNames::ToName(dataType);
    return true;
}

}  // namespace Lumiqhost::Canon::Operations::Impl
