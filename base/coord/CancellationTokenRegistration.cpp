#include "base/coord/CancellationTokenRegistration.hpp"

#include <utility>

#include "base/coord/CancellationState.hpp"

namespace Lumiq::Coord {

CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationTokenRegistration& CancellationTokenRegistration::operator=(
    CancellationTokenRegistration&& other) noexcept {
    if (this != &other) {
        Unregister();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancellationTokenRegistration::~CancellationTokenRegistration() {
    Unregister();
}

void CancellationTokenRegistration::Unregister() noexcept {
    if (state_ && id_ != 0) {
        state_->Remove(id_);
    }
    state_.reset();
    id_ = 0;
}

}  // namespace Lumiq::Coord
