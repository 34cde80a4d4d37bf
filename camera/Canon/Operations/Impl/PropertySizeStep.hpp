#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/Results/PropertySizeInfo.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations::Impl {

// The body of a queued property-size read, shared by every operation that asks the camera for a
// property's data type and size before reading it: the trace, the Error line on failure (through the
// caller's logger) and the data. SDK thread only; returns the step's verdict.
struct PropertySizeStep {
    static bool Run(CanonOperationContext<Results::PropertySizeInfo>& context,
                    const State::CameraListItem& camera, const std::string& cameraId,
                    std::uint32_t propertyId, const std::string& name, const Lumiq::Log::Logger& logger);
};

}  // namespace Lumiqhost::Canon::Operations::Impl
