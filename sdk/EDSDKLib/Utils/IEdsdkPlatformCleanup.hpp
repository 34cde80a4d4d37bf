#pragma once

namespace EDSDKLib::Utils {

// What runs after the SDK has been terminated, on the same thread and under the EDSDK lock.
class IEdsdkPlatformCleanup {
  public:
    virtual ~IEdsdkPlatformCleanup() = default;
    // Never throws.
    virtual void PostTerminateCleanup() noexcept = 0;
};

}  // namespace EDSDKLib::Utils
