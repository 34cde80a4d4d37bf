#include "sdk/Canon/Values/Prop/EdsPropertyDescExtensions.hpp"

#include <algorithm>

namespace Lumiqhost::Canon::Values::Prop {

std::vector<std::int32_t> EdsPropertyDescExtensions::ToList(const EDSDKLib::EdsPropertyDesc& description) {
    const auto capacity = static_cast<std::int32_t>(description.PropDesc.size());
    const std::int32_t count = std::clamp(description.NumElements, 0, capacity);
    return std::vector<std::int32_t>(description.PropDesc.begin(), description.PropDesc.begin() + count);
}

}  // namespace Lumiqhost::Canon::Values::Prop
