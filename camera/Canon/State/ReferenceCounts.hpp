#pragma once

#include <cstdint>
#include <unordered_map>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {

// SDK object reference to a number of holders (or of handed-over references).
using ReferenceCounts = std::unordered_map<EDSDKLib::EdsRef, std::int32_t>;

}  // namespace Lumiqhost::Canon::State
