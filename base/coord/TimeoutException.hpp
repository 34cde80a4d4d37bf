#pragma once

#include <stdexcept>
#include <string>

namespace Lumiq::Coord {

// Thrown when a wait ends because its own deadline ran out, not because the caller's token was
// cancelled. Deliberately not an OperationCanceledException: a caller that handles its own cancellation
// must not mistake a deadline for it. Default text "The operation has timed out.".
class TimeoutException : public std::runtime_error {
  public:
    TimeoutException() : std::runtime_error("The operation has timed out.") {}
    explicit TimeoutException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Lumiq::Coord
