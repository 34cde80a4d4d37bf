#pragma once

#include <chrono>

#include "diagnostics/engine/Features/SpeedTest/IDiagnosticsCaptureOptions.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// The capture window of the process: a fixed 25 seconds, no setting changes it. Stateless; any thread.
class DiagnosticsCaptureOptions final : public IDiagnosticsCaptureOptions {
  public:
    static constexpr std::chrono::seconds kCaptureWaitTimeout{25};

    std::chrono::milliseconds CaptureWaitTimeout() const override { return kCaptureWaitTimeout; }
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
