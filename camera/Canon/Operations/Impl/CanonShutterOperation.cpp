#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsShutterButton;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

constexpr std::uint32_t kTakePicture = 0;
constexpr std::uint32_t kPressShutterButton = 4;
constexpr std::uint32_t kInvalidParameter = 0x60;
constexpr auto kCleanupBound = std::chrono::seconds(5);

// The press and its fallbacks' messages, a blank between each (the prefix only when there is one).
std::string PressMessage(const std::optional<std::string>& prefix, const CanonOperationResult<>& press,
                         const CanonOperationResult<>& last) {
    return (prefix ? *prefix + " " : std::string()) + press.Message() + " " + last.Message();
}

}  // namespace

CanonShutterOperation::CanonShutterOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                             const Lumiq::Log::LoggerFactory& loggers)
    : queue_(std::move(queue)), logger_(loggers.CreateLogger(kSourceContext)) {}

std::string CanonShutterOperation::ShutterButtonName(EdsShutterButton state) {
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
    return std::to_string(static_cast<std::int32_t>(state));
}

CanonOperationResult<> CanonShutterOperation::PressShutterWithCheckAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    token.ThrowIfCancellationRequested();  // nothing pressed yet: nothing to release
    bool releaseOwed = true;
    try {
        std::optional<std::string> prefix;
        CanonOperationResult<> press =
            PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_Completely_NonAF, token);
        if (press.EdsError() == kInvalidParameter) {
            prefix = press.Message();
            press =
                PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_Completely, token);
        }
        if (press.EdsError() == kInvalidParameter) {
            // Neither press variant was taken: the button is not down, and the command shoots by itself.
            releaseOwed = false;
            const CanonOperationResult<> taken = TakePictureAsync(camera, token);
            return CanonOperationResult<>(taken.IsSuccess(), PressMessage(prefix, press, taken),
                                          taken.EdsError());
        }
        const CanonOperationResult<> released =
            PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_OFF, token);
        releaseOwed = false;
        return CanonOperationResult<>(press.IsSuccess() && released.IsSuccess(),
                                      PressMessage(prefix, press, released),
                                      press.EdsError() != 0 ? press.EdsError() : released.EdsError());
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        if (releaseOwed) {
            ReleaseAfterCancellation(camera);
        }
        throw;
    }
}

void CanonShutterOperation::ReleaseAfterCancellation(const std::shared_ptr<CameraListItem>& camera) noexcept {
    try {
        Lumiq::Coord::CancellationTokenSource bound =
            Lumiq::Coord::CancellationTokenSource::CreateBounded(kCleanupBound);
        PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_OFF, bound.Token());
    } catch (const std::exception& failure) {
        logger_.Warning(
            "The shutter button of camera {CameraId} could not be released after a cancelled press: {Error}",
            CameraListItemExtensions::GetId(*camera), std::string(failure.what()));
    }
}

CanonOperationResult<> CanonShutterOperation::PressShutterAsync(const std::shared_ptr<CameraListItem>& camera,
                                                                EdsShutterButton state,
                                                                const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync(
        [camera, state, logger](CanonOperationContext<>& context) {
            const std::string id = CameraListItemExtensions::GetId(*camera);
            context.Message = "EdsSendCommand(kEdsCameraCommand_PressShutterButton, " +
                              ShutterButtonName(state) + ") for camera " + id;
            const std::uint32_t error = EDSDK::EdsSendCommand(camera->CameraReference(), kPressShutterButton,
                                                              static_cast<std::int32_t>(state));
            if (error != 0) {
                logger.Error(
                    "EdsSendCommand(kEdsCameraCommand_PressShutterButton) status: {Status} for camera "
                    "{CameraId} "
                    "Error: {Error}",
                    ShutterButtonName(state), id, ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            return OperationTrace::Succeed(context);
        },
        token, "PressShutterAsync");
}

CanonOperationResult<> CanonShutterOperation::TakePictureAsync(const std::shared_ptr<CameraListItem>& camera,
                                                               const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            const std::string id = CameraListItemExtensions::GetId(*camera);
            context.Message = "EdsSendCommand(kEdsCameraCommand_TakePicture) for camera " + id;
            const std::uint32_t error = EDSDK::EdsSendCommand(camera->CameraReference(), kTakePicture, 0);
            if (error != 0) {
                logger.Error(
                    "EdsSendCommand(kEdsCameraCommand_TakePicture) for camera {CameraId} Error: {Error}", id,
                    ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            return OperationTrace::Succeed(context);
        },
        token, "PressShutterWithCheckAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
