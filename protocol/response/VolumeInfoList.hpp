#pragma once

#include <memory>
#include <vector>

#include "protocol/abstraction/response/IVolumeInfo.hpp"

namespace LumiqServerApi::Response {

// The volumes of a volume_list answer, in the camera's order.
using VolumeInfoList = std::vector<std::shared_ptr<const Abstraction::Response::IVolumeInfo>>;

}  // namespace LumiqServerApi::Response
