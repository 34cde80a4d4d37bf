/*
 * Reads the info of one directory item or deletes it, each as a single SDK call handed to the
 * operation queue. In both methods the calling thread works out the camera id, and the queued
 * closure builds its trace in context.Message, makes the call, logs an error code by name and
 * passes it to OperationTrace. The camera serves the messages alone: the SDK sees just the item
 * reference, which must therefore stay valid until the step has run.
 */
#include "camera/Canon/Operations/Impl/CanonDirectoryOperation.hpp"

#include <string>
#include <utility>

#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using Results::DirItemInfo;

CanonDirectoryOperation::CanonDirectoryOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                                 const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)), logger_(loggerFactory.CreateLogger(kSourceContext)) {}

CanonOperationResult<DirItemInfo> CanonDirectoryOperation::GetDirectoryItemInfoAsync(
    EDSDKLib::EdsRef itemReference, const std::shared_ptr<State::CameraListItem>& camera,
    const CancellationToken& token) {
    // The closure takes the reference, id and logger by copy, so it needs nothing from the
    // caller's arguments when the executor thread gets to it.
    return queue_->ExecuteOperationAsync<DirItemInfo>(
        [itemReference, cameraId = State::CameraListItemExtensions::GetId(*camera),
         logger = logger_](CanonOperationContext<DirItemInfo>& context) {
            context.Message = "EdsGetDirectoryItemInfo() for camera " + cameraId;
            EDSDKLib::EdsDirectoryItemInfo info;
            const std::uint32_t error = EDSDK::EdsGetDirectoryItemInfo(itemReference, info);
            if (error != 0) {
                logger.Error("EdsGetDirectoryItemInfo() CamId:{CamId} Error: {Error}", cameraId,
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // The trace has to read FileName before the next statement moves info away.
            context.Message +=
                " ItemName:" + info.FileName + " IsFolder:" + (info.IsFolder > 0 ? "True" : "False") + " OK";
            // The result keeps the same raw reference it was asked about; this step makes no
            // retain or release call on it.
            context.Data = DirItemInfo(itemReference, std::move(info));
            return true;
        },
        token, "GetDirectoryItemInfoAsync");
}

CanonOperationResult<> CanonDirectoryOperation::DeleteItemAsync(
    EDSDKLib::EdsRef itemReference, const std::shared_ptr<State::CameraListItem>& camera,
    const CancellationToken& token) {
    return queue_->ExecuteOperationAsync(
        [itemReference, cameraId = State::CameraListItemExtensions::GetId(*camera),
         logger = logger_](CanonOperationContext<>& context) {
            context.Message = "EdsDeleteDirectoryItem() for camera " + cameraId;
            const std::uint32_t error = EDSDK::EdsDeleteDirectoryItem(itemReference);
            if (error != 0) {
                logger.Error("EdsDeleteDirectoryItem() CamId:{CamId} Error: {Error}", cameraId,
                             ErrorMapping::ToErrorName(error));
            }
            // Conclude receives zero and non-zero codes alike, so the branch above only adds the
            // log line.
            return OperationTrace::Conclude(context, error);
        },
        token, "DeleteItemAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
