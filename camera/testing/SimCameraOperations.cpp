/*
 * Builds the camera operations one after another over a harness's queue and log, so that work from
 * different operations goes through the same queue. The order of the assignments carries the
 * dependencies: the property operation wraps the internal one, live view takes the activity
 * reporter, and input takes both live view and property. The others need just the harness's own
 * parts.
 */
#include "camera/testing/SimCameraOperations.hpp"

#include <utility>

#include "base/coord/SystemMonotonicClock.hpp"
#include "base/util/NonOwning.hpp"

namespace Lumiqhost::Canon::Testing {

SimCameraOperations::SimCameraOperations(CameraSimHarness& harness,
                                         std::chrono::milliseconds selectOffBusyPause) {
    const Lumiq::Log::LoggerFactory& loggers = harness.log.Factory();
    internalProperty =
        std::make_shared<Operations::Impl::CanonInternalPropertyOperation>(harness.queue, loggers);
    // Both members share one internal operation. The static helper also serves a caller that
    // brings an internal operation of its own, so both kinds are built alike.
    property = PropertyOver(internalProperty, loggers);
    // The clock is the process's own instance, which is never destroyed.
    liveViewActivity = std::make_shared<Diagnostics::LiveViewActivityReporter>(
        Utils::NonOwning<const Lumiq::Coord::IMonotonicClock>(
            &Lumiq::Coord::SystemMonotonicClock::Instance()));
    liveView =
        std::make_shared<Operations::Impl::CanonLiveViewOperation>(harness.queue, liveViewActivity, loggers);
    // liveView and property are members that start as null pointers, so both must be assigned
    // before this line; moved up, it would still compile and hand the input operation nulls.
    input = std::make_shared<Operations::Impl::CanonInputOperation>(harness.queue, liveView, property,
                                                                    harness.eventWaiter, loggers);
    movie = std::make_shared<Operations::Impl::CanonMovieOperation>(harness.queue, harness.session, loggers,
                                                                    selectOffBusyPause);
    powerZoom = std::make_shared<Operations::Impl::CanonPowerZoomOperation>(harness.queue, loggers);
    shutter =
        std::make_shared<Operations::Impl::CanonShutterOperation>(harness.queue, harness.lifetime, loggers);
    volume =
        std::make_shared<Operations::Impl::CanonVolumeOperation>(harness.queue, harness.services, loggers);
    directory = std::make_shared<Operations::Impl::CanonDirectoryOperation>(harness.queue, loggers);
    download =
        std::make_shared<Operations::Impl::CanonDownloadOperation>(harness.queue, harness.lifetime, loggers);
}

std::shared_ptr<Operations::Impl::CanonPropertyOperation> SimCameraOperations::PropertyOver(
    std::shared_ptr<Operations::ICanonInternalPropertyOperation> internal,
    const Lumiq::Log::LoggerFactory& loggers) {
    return std::make_shared<Operations::Impl::CanonPropertyOperation>(std::move(internal), loggers);
}

}  // namespace Lumiqhost::Canon::Testing
