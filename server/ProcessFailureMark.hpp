#pragma once

#include <atomic>

namespace Lumiqhost {

// The process-wide mark that a run ended because of a failure; the entry turns it into exit status 1.
// Set by whatever stops the application because something broke (a failed start-up or host run, a
// failed worker, the socket server's listen or accept stop, a connection loop's fatal stop, the main
// loop's pump failure); an orderly stop never sets it. Any thread, lock-free; once set it stays set.
class ProcessFailureMark {
  public:
    static void Set() noexcept;
    static bool IsSet() noexcept;

  private:
    static std::atomic<bool> set_;
};

}  // namespace Lumiqhost
