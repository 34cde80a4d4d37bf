#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "sdk/Canon/IProcessTerminator.hpp"

namespace Lumiqhost::Canon {

// Thrown by the fake terminator in place of ending the process.
struct ProcessTerminatedForTest : std::runtime_error {
    ProcessTerminatedForTest() : std::runtime_error("process terminated (test)") {}
};

// Records the reason it was given, then leaves by ProcessTerminatedForTest. Any thread.
class FakeProcessTerminator final : public Canon::IProcessTerminator {
  public:
    [[noreturn]] void Terminate(const std::string& reason) override {
        {
            std::lock_guard lock(mutex_);
            reason_ = reason;
        }
        throw ProcessTerminatedForTest();
    }

    std::optional<std::string> Reason() const {
        std::lock_guard lock(mutex_);
        return reason_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> reason_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon
