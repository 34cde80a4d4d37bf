#pragma once

#include "sdk/Canon/IEdsdkPlatformInfo.hpp"

namespace Lumiqhost::Canon {

// The server's platform description: fixed to macOS on arm64, not detected at run time (also on
// Linux, where the simulator stands in for the SDK and is built for exactly this). Consequences: the SDK
// start and stop run on the main thread, the main-thread loop calls EdsGetEvent, the executor never
// pumps events. Other values exist for tests.
class EdsdkPlatformInfo final : public IEdsdkPlatformInfo {
  public:
    constexpr EdsdkPlatformInfo() = default;
    constexpr EdsdkPlatformInfo(EDSDKLib::OsPlatform osPlatform, EDSDKLib::Architecture architecture)
        : osPlatform_(osPlatform), architecture_(architecture) {}

    EDSDKLib::OsPlatform OsPlatform() const noexcept override { return osPlatform_; }
    EDSDKLib::Architecture Architecture() const noexcept override { return architecture_; }

    friend bool operator==(const EdsdkPlatformInfo& a, const EdsdkPlatformInfo& b) noexcept {
        return a.osPlatform_ == b.osPlatform_ && a.architecture_ == b.architecture_;
    }

  private:
    EDSDKLib::OsPlatform osPlatform_ = EDSDKLib::OsPlatform::Osx;
    EDSDKLib::Architecture architecture_ = EDSDKLib::Architecture::Arm64;
};

}  // namespace Lumiqhost::Canon
