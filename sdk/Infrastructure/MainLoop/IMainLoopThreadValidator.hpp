#pragma once

namespace Lumiqhost::Infrastructure::MainLoop {

// Tests whether code runs on the process main thread (the thread whose managed id start-up recorded).
class IMainLoopThreadValidator {
  public:
    virtual ~IMainLoopThreadValidator() = default;

    // True when the current thread is the process main thread; never logs.
    virtual bool IsRunningOnMainThread() const noexcept = 0;

    // The same test, logging at Error on a mismatch; with throwOnMismatch it then throws
    // std::logic_error "Application is running on thread ID {current}, but it should be running on
    // thread ID {main}.", otherwise it returns false.
    virtual bool CheckRunningOnMainThread(bool throwOnMismatch) = 0;
};

}  // namespace Lumiqhost::Infrastructure::MainLoop
