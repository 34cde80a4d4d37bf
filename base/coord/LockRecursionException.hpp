#pragma once

#include <stdexcept>

namespace Lumiq::Coord {

// Thrown by FifoLock::Acquire when the thread that holds the lock asks for it again and would
// otherwise wait for itself forever.
class LockRecursionException : public std::logic_error {
  public:
    LockRecursionException() : std::logic_error("The lock is already held by the current thread.") {}
};

}  // namespace Lumiq::Coord
