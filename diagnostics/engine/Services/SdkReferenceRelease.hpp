#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Gives back an SDK reference that diagnostics code obtained, as clean-up: with a fresh token bounded by
// kTimeout (never the caller's, which may have fired), on every path. Any thread; blocks until the
// release ran or its bound passed. Never throws: a release that cannot run (its bound passed, the
// executor ended) is logged at Error with the resource name, so the exception on its way, if any, stays
// the one that leaves. A null reference is nothing to give back.
class SdkReferenceRelease {
  public:
    static constexpr std::chrono::seconds kTimeout{5};

    static void Release(Canon::Operations::ICanonSdkLifecycleOperation& lifecycle, EDSDKLib::EdsRef reference,
                        std::string_view resourceName, bool zeroRequired,
                        const Lumiq::Log::Logger& logger) noexcept;
};

}  // namespace Lumiqhost::Diagnostics::Services
