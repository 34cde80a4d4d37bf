#pragma once

#include <cstdint>

#include "diagnostics/contract/results/speedtest/DiagError.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Turns an EDSDK error code into a speed-test run's error record: a stable code, a message and whether
// a retry or a recovery may succeed. A fixed table for the codes a shot meets; any other code is
// "edsdk_error" with "EDSDK error: 0x" and the code as 8 upper-case hexadecimal digits, neither
// retryable nor recoverable. Stateless; any thread; never throws but std::bad_alloc.
class DiagnosticsErrorService {
  public:
    static Contracts::Results::SpeedTest::DiagError NormalizeEdsdkError(std::uint32_t error);
};

}  // namespace Lumiqhost::Diagnostics::Services
