#pragma once

#include <chrono>

#include "base/coord/CancellationToken.hpp"

namespace Lumiq::Coord {

// Blocks for the duration, or until the token is cancelled, in which case it throws
// OperationCanceledException with that token (at once when it is already cancelled).
void Sleep(std::chrono::nanoseconds duration, const CancellationToken& token);

}  // namespace Lumiq::Coord
