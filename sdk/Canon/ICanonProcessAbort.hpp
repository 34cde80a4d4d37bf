#pragma once

#include <string>

namespace Lumiqhost::Canon {

// Ends the process because SDK work can no longer be recovered: gives the application a short chance to
// stop in order, then flushes the log and fails fast with the reason. Any thread. Never returns.
class ICanonProcessAbort {
  public:
    virtual ~ICanonProcessAbort() = default;

    [[noreturn]] virtual void Abort(const std::string& reason) = 0;
};

}  // namespace Lumiqhost::Canon
