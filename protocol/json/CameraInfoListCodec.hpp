#pragma once

#include <memory>

#include "protocol/common/CameraInfoList.hpp"
#include "protocol/json/IReadonlyCameraInfoJsonConverter.hpp"
#include "protocol/json/SharedListCodec.hpp"

namespace LumiqServerApi::Json {

// The "CameraInfo" list: an array of CameraInfo objects, each element through the
// IReadonlyCameraInfo converter; null is the absent list.
using CameraInfoListCodec = SharedListCodec<std::shared_ptr<const Abstraction::IReadonlyCameraInfo>>;

}  // namespace LumiqServerApi::Json
