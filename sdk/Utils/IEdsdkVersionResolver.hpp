#pragma once
// The version text of the SDK library found beside the program, resolved once per process.

#include <string>

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Utils {

class IEdsdkVersionResolver {
  public:
    virtual ~IEdsdkVersionResolver() = default;

    // The version ("unknown" when it cannot be found). Waits for the one shared resolution; the only
    // failure is OperationCanceledException when `token` is cancelled first (the resolution goes on for
    // the other callers). Any thread.
    virtual std::string GetVersionAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Utils
