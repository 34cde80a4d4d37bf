#pragma once

#include <cstdint>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// What the SDK reports for a property before its data is read or written: its data type and its size
// in bytes. A plain value; the data type may be a number outside the enumeration.
struct PropertySizeInfo {
    EDSDKLib::EdsDataType DataType = EDSDKLib::EdsDataType::Unknown;
    std::int32_t Size = 0;
};

}  // namespace Lumiqhost::Canon::Operations::Results
