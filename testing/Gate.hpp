#pragma once

#include <chrono>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Testing {

// A one-shot signal between a test and the threads it starts; every wait is bounded. Open and Wait
// from any thread; opening twice changes nothing.
class Gate {
  public:
    void Open() { completion_.TrySetResult(); }
    bool IsOpen() const { return completion_.IsCompleted(); }
    // True once opened; false when the bound ran out first.
    bool Wait(std::chrono::nanoseconds timeout = kWaitBound) const {
        const auto deadline = Lumiq::Coord::CancellationTokenSource::CreateBounded(timeout);
        try {
            completion_.Wait(deadline.Token());
            return true;
        } catch (const Lumiq::Coord::OperationCanceledException&) {
            return false;
        }
    }

  private:
    Lumiq::Coord::Completion<void> completion_;
};

}  // namespace Lumiq::Testing
