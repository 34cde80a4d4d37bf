#include "base/coord/CancellationTokenSource.hpp"

#include <utility>

#include "base/coord/CancellationState.hpp"
#include "base/coord/Forever.hpp"
#include "base/coord/TimerService.hpp"

namespace Lumiq::Coord {

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<Detail::CancellationState>()) {}

CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&& other) noexcept
    : state_(std::move(other.state_)),
      links_(std::move(other.links_)),
      timerId_(other.timerId_.exchange(0)) {}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        Detach();
        state_ = std::move(other.state_);
        links_ = std::move(other.links_);
        timerId_.store(other.timerId_.exchange(0));
    }
    return *this;
}

CancellationTokenSource::~CancellationTokenSource() {
    Detach();
}

void CancellationTokenSource::Detach() noexcept {
    links_.clear();
    if (const std::uint64_t id = timerId_.exchange(0); id != 0) {
        TimerService::Instance().Disarm(id);
    }
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(
    std::initializer_list<CancellationToken> tokens) {
    CancellationTokenSource source;
    std::weak_ptr<Detail::CancellationState> weak = source.state_;
    for (const CancellationToken& token : tokens) {
        if (!token.CanBeCanceled()) {
            continue;
        }
        source.links_.push_back(token.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }));
        if (source.IsCancellationRequested()) {
            break;
        }
    }
    return source;
}

CancellationTokenSource CancellationTokenSource::CreateBounded(
    std::chrono::nanoseconds duration, std::initializer_list<CancellationToken> alsoWhen) {
    CancellationTokenSource source = CreateLinkedTokenSource(alsoWhen);
    source.CancelAfter(duration);
    return source;
}

bool CancellationTokenSource::IsCancellationRequested() const noexcept {
    return state_ && state_->IsCancellationRequested();
}

void CancellationTokenSource::Cancel() noexcept {
    if (state_) {
        state_->Cancel();
    }
}

void CancellationTokenSource::CancelAfter(std::chrono::nanoseconds delay) {
    if (!state_ || state_->IsCancellationRequested()) {
        return;
    }
    if (delay < std::chrono::nanoseconds::zero()) {
        delay = std::chrono::nanoseconds::zero();
    }
    if (delay >= kForever) {
        if (const std::uint64_t previous = timerId_.exchange(0); previous != 0) {
            TimerService::Instance().Disarm(previous);
        }
        return;
    }
    TimerService& timers = TimerService::Instance();
    const std::uint64_t id = timers.Arm(std::chrono::steady_clock::now() + delay, state_);
    if (const std::uint64_t previous = timerId_.exchange(id); previous != 0) {
        timers.Disarm(previous);
    }
}

}  // namespace Lumiq::Coord
