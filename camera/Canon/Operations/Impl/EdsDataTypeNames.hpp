#pragma once

#include <string>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Names of the SDK's property data types as traces and log lines show them. Pure functions over a fixed
// table; any thread.
class EdsDataTypeNames {
  public:
    // The member name ("Int32", "String", "Bool_Array"), or the number in decimal for a value that is not
    // a member.
    static std::string ToName(EDSDKLib::EdsDataType dataType);
};

}  // namespace Lumiqhost::Canon::Operations::Impl
