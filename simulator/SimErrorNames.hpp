#pragma once
// Names of the SDK error codes, both ways, for scenario files and the call log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Lumiq::Sim {

// The code of a name such as "EDS_ERR_DEVICE_BUSY", or nothing.
std::optional<std::uint32_t> ErrorCodeByName(std::string_view name);
// The name of a code, or "0x" and its hex digits when it has none.
std::string ErrorName(std::uint32_t code);

}  // namespace Lumiq::Sim
