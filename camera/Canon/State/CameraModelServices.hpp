#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"

namespace Lumiqhost::Canon::State {

// What a camera list, its items and their volumes need: the lifecycle operation that releases their
// references, the session operation that closes their cameras, their loggers, the bound of one release
// and the wall clock that stamps a list. Immutable once made; shared by every list of the process.
struct CameraModelServices {
    static constexpr std::chrono::milliseconds kDefaultReleaseTimeout{5000};

    std::shared_ptr<Operations::ICanonSdkLifecycleOperation> Lifecycle;
    std::shared_ptr<Operations::ICanonSessionOperation> Session;
    Lumiq::Log::Logger ListLogger;
    Lumiq::Log::Logger ItemLogger;
    Lumiq::Log::Logger VolumeLogger;
    // How long one release may take; it runs with a fresh token of this bound, never the caller's.
    std::chrono::milliseconds ReleaseTimeout = kDefaultReleaseTimeout;
    // Unix time in milliseconds (UTC).
    std::function<std::int64_t()> UnixTimeMilliseconds = SystemUnixTimeMilliseconds;

    static std::int64_t SystemUnixTimeMilliseconds() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    static std::shared_ptr<const CameraModelServices> Create(
        std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycle,
        std::shared_ptr<Operations::ICanonSessionOperation> session,
        const Lumiq::Log::LoggerFactory& loggers) {
        auto services = std::make_shared<CameraModelServices>();
        services->Lifecycle = std::move(lifecycle);
        services->Session = std::move(session);
        services->ListLogger = loggers.CreateLogger("Lumiqhost.Canon.State.CameraList");
        services->ItemLogger = loggers.CreateLogger("Lumiqhost.Canon.State.CameraListItem");
        services->VolumeLogger = loggers.CreateLogger("Lumiqhost.Canon.State.CameraVolumeInfo");
        return services;
    }
};

}  // namespace Lumiqhost::Canon::State
