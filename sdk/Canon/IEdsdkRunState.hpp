#pragma once

namespace Lumiqhost::Canon {

// Whether the SDK is running: set and cleared by the SDK start and stop operations, read by the event
// pumps and the shutdown sequence without locks. Distinct from the state store's SDK-initialised flag.
//
// Beside it, the shutdown latch: set by the SDK shutdown sequence as it begins, lifted when a stop
// command's run of the sequence has ended (the process shutdown keeps it to the end). While it is set,
// the operation queue refuses new work that is not the sequence's own (see CanonSdkWorkScope), so
// that no request calls into an SDK that is being or has been stopped.
class IEdsdkRunState {
  public:
    virtual ~IEdsdkRunState() = default;
    virtual bool IsSdkRunning() const noexcept = 0;
    virtual void MarkSdkRunning() noexcept = 0;
    virtual void MarkSdkStopped() noexcept = 0;

    virtual bool IsShuttingDown() const noexcept = 0;
    virtual void BeginShutdown() noexcept = 0;
    virtual void EndShutdown() noexcept = 0;
};

}  // namespace Lumiqhost::Canon
