#include "base/coord/CancellationToken.hpp"

#include <stdexcept>
#include <thread>

#include "base/coord/CancellationState.hpp"
#include "base/coord/Forever.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiq::Coord {

bool CancellationToken::IsCancellationRequested() const noexcept {
    return state_ != nullptr && state_->IsCancellationRequested();
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledException(*this);
    }
}

CancellationTokenRegistration CancellationToken::Register(const std::function<void()>& callback) const {
    if (!state_) {
        return {};
    }
    const std::uint64_t id = state_->TryAdd(callback);
    if (id == 0) {
        callback();
        return {};
    }
    return CancellationTokenRegistration(state_, id);
}

bool CancellationToken::WaitFor(std::chrono::nanoseconds timeout) const {
    if (timeout < std::chrono::nanoseconds::zero()) {
        timeout = std::chrono::nanoseconds::zero();
    }
    if (!state_) {
        if (timeout >= kForever) {
            throw std::logic_error("A wait without end on a token that can never be cancelled");
        }
        std::this_thread::sleep_for(timeout);
        return false;
    }
    if (timeout >= kForever) {
        state_->Wait();
        return true;
    }
    return state_->WaitFor(timeout);
}

}  // namespace Lumiq::Coord
