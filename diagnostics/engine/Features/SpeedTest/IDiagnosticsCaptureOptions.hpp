#pragma once

#include <chrono>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// The speed test's capture window: how long a shot's file may take to start and finish its download,
// both together. Read once per run; any thread.
class IDiagnosticsCaptureOptions {
  public:
    virtual ~IDiagnosticsCaptureOptions() = default;

    virtual std::chrono::milliseconds CaptureWaitTimeout() const = 0;
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
