#pragma once

#include "sdk/EDSDKLib/EdsdkPlatform.hpp"

namespace Lumiqhost::Canon {

// Operating system and processor of the build. They choose the thread of the SDK start and stop, whether
// the main-thread loop lets the SDK deliver its events and whether the executor pumps events itself.
class IEdsdkPlatformInfo {
  public:
    virtual ~IEdsdkPlatformInfo() = default;
    virtual EDSDKLib::OsPlatform OsPlatform() const noexcept = 0;
    virtual EDSDKLib::Architecture Architecture() const noexcept = 0;
};

}  // namespace Lumiqhost::Canon
