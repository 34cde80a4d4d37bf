#pragma once

#include <memory>
#include <vector>

#include "protocol/abstraction/IReadonlyCameraInfo.hpp"

namespace LumiqServerApi::Common {

// The camera descriptions of a rescan or info answer, in camera-list order.
using CameraInfoList = std::vector<std::shared_ptr<const Abstraction::IReadonlyCameraInfo>>;

}  // namespace LumiqServerApi::Common
