#pragma once

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/CameraListResult.hpp"

namespace Lumiqhost::Canon::Operations {

// Enumerates the attached cameras into a new camera list. Any thread; blocks until every step ran. Each
// step is a queue item of its own, so other operations may run between them. The new list belongs to the
// caller, who clears the previous list and stores the new one; a list whose building failed has been
// cleared here. SDK errors come back as results; a cancelled token raises OperationCanceledException
// (after the half-built list has been cleared).
class ICanonRescanOperation {
  public:
    virtual ~ICanonRescanOperation() = default;
    virtual Results::CameraListResult RescanAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
