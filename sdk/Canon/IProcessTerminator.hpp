#pragma once

#include <string>

namespace Lumiqhost::Canon {

// The last step of a process abort: flush and close the log (every buffered line written), then end the
// process at once as a fail-fast with the reason (no further clean-up, no exit handlers). Any thread.
// Never returns; a test double may leave by throwing.
class IProcessTerminator {
  public:
    virtual ~IProcessTerminator() = default;

    [[noreturn]] virtual void Terminate(const std::string& reason) = 0;
};

}  // namespace Lumiqhost::Canon
