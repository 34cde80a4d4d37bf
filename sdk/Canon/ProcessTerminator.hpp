#pragma once

#include <string>

#include "sdk/Canon/IProcessTerminator.hpp"

namespace Lumiqhost::Canon {

// Closes and flushes the process-wide log (bounded), writes the reason as one line on standard error,
// then calls std::abort (SIGABRT): no destructors, no exit handlers. Any thread; stateless.
class ProcessTerminator final : public IProcessTerminator {
  public:
    [[noreturn]] void Terminate(const std::string& reason) override;
};

}  // namespace Lumiqhost::Canon
