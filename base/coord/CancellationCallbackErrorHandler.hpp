#pragma once

#include <exception>
#include <functional>

namespace Lumiq::Coord {

// Where an exception thrown by a cancellation callback goes. Cancelling never throws: the cancelling
// thread (a caller of Cancel, the timer thread, the signal thread, a destructor) runs every callback,
// hands each failure to Report and carries on.
//
// One handler per process, called on the cancelling thread; it must be short and must not block.
// Until one is installed, Report writes "A cancellation callback failed: <text>" to standard error.
// The process log installs a handler that logs the failure at Error (Lumiq::Log::ProcessLog::Install).
// Install and Report may be called from any thread; Report never throws, also when the handler does.
class CancellationCallbackErrorHandler {
  public:
    using Handler = std::function<void(std::exception_ptr failure)>;

    // Replaces the handler; an empty one restores the standard-error fallback.
    static void Install(Handler handler);
    static void Report(std::exception_ptr failure) noexcept;
};

}  // namespace Lumiq::Coord
