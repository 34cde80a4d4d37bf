#pragma once

#include <cstdint>
#include <vector>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Values::Prop {

class EdsPropertyDescExtensions {
  public:
    // The valid values of a description, in order: its first NumElements values, with NumElements clamped
    // to 0..128.
    static std::vector<std::int32_t> ToList(const EDSDKLib::EdsPropertyDesc& description);
};

}  // namespace Lumiqhost::Canon::Values::Prop
