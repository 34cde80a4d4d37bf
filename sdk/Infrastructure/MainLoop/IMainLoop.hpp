#pragma once

namespace Lumiqhost::Infrastructure::MainLoop {

// The loop that keeps the process main thread for the SDK.
class IMainLoop {
  public:
    virtual ~IMainLoop() = default;
    // Called once by start-up on the process main thread; returns when the loop has ended.
    virtual void RunMainLoop() = 0;
    // Ends the loop; any thread, any number of times.
    virtual void RequestStop() = 0;
};

}  // namespace Lumiqhost::Infrastructure::MainLoop
