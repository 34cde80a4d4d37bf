/*
 * Runs a timed loop that asks open cameras to put off their automatic shut-down. StartUp must run
 * before ExecuteAsync, because it reads the interval the loop depends on. Control goes from the
 * loop to the walk over the camera list and on to one bounded call per camera. A failed or
 * timed-out call ends in SendKeepAliveAsync, while a requested stop can be passed up as an
 * exception and ends the loop.
 */
#include "camera/Canon/CanonKeepAliveWorker.hpp"

#include <exception>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"

namespace Lumiqhost::Canon {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;
using State::CameraListItem;

CanonKeepAliveWorker::CanonKeepAliveWorker(
    std::shared_ptr<State::ICanonStateStore> stateStore,
    std::shared_ptr<Operations::ICanonSessionOperation> sessionOperation,
    std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
    const Lumiq::Log::LoggerFactory& loggerFactory, std::chrono::milliseconds cameraTimeout)
    : BackgroundWorker(kThreadName),
      stateStore_(std::move(stateStore)),
      sessionOperation_(std::move(sessionOperation)),
      configuration_(std::move(configuration)),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      cameraTimeout_(cameraTimeout) {}

void CanonKeepAliveWorker::StartUp() {
    intervalSeconds_ = configuration_->CameraKeepAliveIntervalSeconds();
    if (intervalSeconds_ <= 0) {
        logger_.Information("Camera keep-alive is disabled (CameraKeepAliveIntervalSeconds=0).");
        return;
    }
    logger_.Information("Camera keep-alive enabled, interval {IntervalSeconds}s.",
                        static_cast<double>(intervalSeconds_));
}

void CanonKeepAliveWorker::ExecuteAsync(const CancellationToken& stoppingToken) {
    // Without this return, an interval of 0 would make the loop walk the cameras with no pause
    // between walks.
    if (intervalSeconds_ <= 0) {
        return;
    }
    const std::chrono::seconds interval(intervalSeconds_);
    while (!stoppingToken.IsCancellationRequested()) {
        try {
            // The wait is counted from the end of the previous walk: with an interval of 60 s and
            // a walk of 10 s, walks start about 70 s apart. It also comes before a retry, so a
            // failed walk is not repeated at once.
            if (stoppingToken.WaitFor(interval)) {
                break;
            }
            SendToOpenCamerasAsync(stoppingToken);
        } catch (const OperationCanceledException&) {
            // A cancellation without a stop request is logged like any other failure, and the loop
            // goes on.
            if (stoppingToken.IsCancellationRequested()) {
                break;
            }
            logger_.Error(std::current_exception(), "Unhandled exception while sending camera keep-alive.");
        } catch (...) {
            logger_.Error(std::current_exception(), "Unhandled exception while sending camera keep-alive.");
        }
    }
    logger_.Debug("Camera keep-alive worker stopped.");
}

void CanonKeepAliveWorker::SendToOpenCamerasAsync(const CancellationToken& stoppingToken) {
    const std::shared_ptr<State::CameraList> list = stateStore_->GetCameraList();
    if (!list) {
        return;
    }
    for (const std::shared_ptr<CameraListItem>& camera : *list->Items()) {
        if (stoppingToken.IsCancellationRequested()) {
            return;
        }
        // Looked at right before the send, so a camera closed while earlier ones were served is
        // skipped.
        if (camera->Invalidated() || camera->CameraState() != CameraListItem::CameraStateType::Opened) {
            continue;
        }
        SendKeepAliveAsync(camera, stoppingToken);
    }
}

void CanonKeepAliveWorker::SendKeepAliveAsync(const std::shared_ptr<CameraListItem>& camera,
                                              const CancellationToken& stoppingToken) {
    const std::string cameraId = State::CameraListItemExtensions::GetId(*camera);
    // Made anew for each camera, so a slow one does not use up the next one's time. The token is
    // cancelled by the limit or by the stop token, whichever comes first.
    const Lumiq::Coord::CancellationTokenSource limited =
        Lumiq::Coord::CancellationTokenSource::CreateBounded(cameraTimeout_, {stoppingToken});
    try {
        const CanonOperationResult<> result =
            sessionOperation_->ExtendCameraShutDownTimerAsync(camera, limited.Token());
        if (result.IsSuccess()) {
            logger_.Debug("Camera keep-alive sent. Camera={Camera}", cameraId);
        } else {
            logger_.Debug("Camera keep-alive failed. Camera={Camera}, Message={Message}", cameraId,
                          result.Message());
        }
    } catch (const OperationCanceledException&) {
        // Limit and stop arrive as the same exception type; the stop token tells them apart. A
        // stop is rethrown up to ExecuteAsync, a timeout is just logged. With a limit of 5000 ms
        // the warning shows 5.
        if (stoppingToken.IsCancellationRequested()) {
            throw;
        }
        logger_.Warning("Camera keep-alive timed out after {TimeoutSeconds}s. Camera={Camera}",
                        std::chrono::duration<double>(cameraTimeout_).count(), cameraId);
    } catch (...) {
        logger_.Debug(std::current_exception(), "Camera keep-alive threw. Camera={Camera}", cameraId);
    }
}

}  // namespace Lumiqhost::Canon
