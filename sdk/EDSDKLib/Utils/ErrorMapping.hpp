#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace EDSDKLib::Utils {

// SDK error codes to the names of the vendor's header ("EDS_ERR_DEVICE_BUSY"). The table is built on first
// use (safe from any thread) and then only read.
class ErrorMapping {
  public:
    // The name of a code; "UnknownError (0x" + eight upper-case hex digits + ")" for a code not in the table.
    static std::string ToErrorName(std::uint32_t code);
    static const std::unordered_map<std::uint32_t, std::string_view>& Map();
};

}  // namespace EDSDKLib::Utils
