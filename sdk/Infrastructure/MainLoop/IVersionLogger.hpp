#pragma once

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Infrastructure::MainLoop {

// Writes what is running (build and SDK library versions) when the main loop starts. The server's
// version logger stands behind it; the main loop knows only this.
class IVersionLogger {
  public:
    virtual ~IVersionLogger() = default;
    // May wait; the token ends the wait with OperationCanceledException.
    virtual void LogVersionInformationAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Infrastructure::MainLoop
