#pragma once

namespace Lumiqhost::Canon {

// Whether the SDK is running: set and cleared by the SDK start and stop operations, read by the event
// pumps and the shutdown sequence without locks. Distinct from the state store's SDK-initialised flag.
class IEdsdkRunState {
  public:
    virtual ~IEdsdkRunState() = default;
    virtual bool IsSdkRunning() const noexcept = 0;
    virtual void MarkSdkRunning() noexcept = 0;
    virtual void MarkSdkStopped() noexcept = 0;
};

}  // namespace Lumiqhost::Canon
