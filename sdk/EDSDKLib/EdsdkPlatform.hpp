#pragma once

#include <cstdint>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace EDSDKLib {

// Operating system and processor families that the SDK boundary distinguishes.
enum class OsPlatform : std::int32_t {
    Unknown = 0,
    Windows = 1,
    Linux = 2,
    Osx = 3,
};

enum class Architecture : std::int32_t {
    Unknown = 0,
    X86 = 1,
    X64 = 2,
    Arm32 = 3,
    Arm64 = 4,
};

std::string_view Name(OsPlatform value) noexcept;
std::string_view Name(Architecture value) noexcept;

inline Lumiq::Log::LogValue ToLogValue(OsPlatform value) {
    return Lumiq::Log::LogValue::Enumeration(Name(value), value);
}
inline Lumiq::Log::LogValue ToLogValue(Architecture value) {
    return Lumiq::Log::LogValue::Enumeration(Name(value), value);
}

}  // namespace EDSDKLib
