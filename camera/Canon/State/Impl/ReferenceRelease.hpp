#pragma once

#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State::Impl {

// Releases one reference the model has already taken out of its field (exchange with 0), expecting a
// remaining count of 0, with a fresh token bounded by the services' release time-out: a clean-up that
// must happen also after the caller gave up. A release that cannot run (time-out, a failing queue or
// binding) is logged as Error naming the resource; nothing is thrown. A count other than 0 is logged by
// the lifecycle operation itself.
void ReleaseTakenReference(const CameraModelServices& services, const Lumiq::Log::Logger& logger,
                           EDSDKLib::EdsRef reference, const std::string& resourceName) noexcept;

}  // namespace Lumiqhost::Canon::State::Impl
