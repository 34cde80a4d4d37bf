#pragma once

#include <memory>

#include "protocol/json/IVolumeInfoJsonConverter.hpp"
#include "protocol/json/SharedListCodec.hpp"
#include "protocol/response/VolumeInfoList.hpp"

namespace LumiqServerApi::Json {

// The "VolumeList" list: an array of VolumeInfo objects, each element through the
// IVolumeInfo converter; null is the absent list.
using VolumeInfoListCodec = SharedListCodec<std::shared_ptr<const Abstraction::Response::IVolumeInfo>>;

}  // namespace LumiqServerApi::Json
