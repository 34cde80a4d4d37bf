#include "base/coord/Sleep.hpp"

#include "base/coord/OperationCanceledException.hpp"

namespace Lumiq::Coord {

void Sleep(std::chrono::nanoseconds duration, const CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    if (token.WaitFor(duration)) {
        throw OperationCanceledException(token);
    }
}

}  // namespace Lumiq::Coord
