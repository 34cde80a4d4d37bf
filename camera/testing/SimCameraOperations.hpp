#pragma once

#include <chrono>
#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInputOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonMovieOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPowerZoomOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/testing/CameraSimHarness.hpp"

namespace Lumiqhost::Canon::Testing {

// The camera operations the host assembly makes beside a harness's own lifecycle, session and rescan, made
// as it makes them over one CameraSimHarness (its queue, lifetime, camera model, event waiter and log):
// for the rigs that run the server's or the diagnostics' front ends over the simulator, which hold the
// operations without naming their implementations. The live-view activity is reported against the
// process's monotonic clock; a movie stop pauses `selectOffBusyPause` between its busy retries.
//
// Every member is made by the constructor and never replaced; the harness outlives the operations. Made
// on the test thread; the operations themselves are called from any thread.
struct SimCameraOperations {
    explicit SimCameraOperations(CameraSimHarness& harness,
                                 std::chrono::milliseconds selectOffBusyPause = std::chrono::milliseconds(5));

    // A property operation over `internal`, as the host assembly makes it over the internal one.
    static std::shared_ptr<Operations::Impl::CanonPropertyOperation> PropertyOver(
        std::shared_ptr<Operations::ICanonInternalPropertyOperation> internal,
        const Lumiq::Log::LoggerFactory& loggers);

    std::shared_ptr<Operations::Impl::CanonInternalPropertyOperation> internalProperty;
    std::shared_ptr<Operations::Impl::CanonPropertyOperation> property;
    std::shared_ptr<Diagnostics::LiveViewActivityReporter> liveViewActivity;
    std::shared_ptr<Operations::Impl::CanonLiveViewOperation> liveView;
    std::shared_ptr<Operations::Impl::CanonInputOperation> input;
    std::shared_ptr<Operations::Impl::CanonMovieOperation> movie;
    std::shared_ptr<Operations::Impl::CanonPowerZoomOperation> powerZoom;
    std::shared_ptr<Operations::Impl::CanonShutterOperation> shutter;
    std::shared_ptr<Operations::Impl::CanonVolumeOperation> volume;
    std::shared_ptr<Operations::Impl::CanonDirectoryOperation> directory;
    std::shared_ptr<Operations::Impl::CanonDownloadOperation> download;
};

}  // namespace Lumiqhost::Canon::Testing
