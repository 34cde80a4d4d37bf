#pragma once

#include <cstdint>
#include <memory>

namespace Lumiq::Coord {

namespace Detail {
class CancellationState;
}

// A callback registered on a CancellationToken. Destroying it (or calling Unregister) removes the
// callback; if the callback is running on another thread at that moment, this waits until it has
// returned, so the callback may safely refer to objects destroyed right after the registration. Hence never
// destroy a registration while holding a lock that its callback takes. Move-only.
class CancellationTokenRegistration {
  public:
    CancellationTokenRegistration() = default;
    CancellationTokenRegistration(std::shared_ptr<Detail::CancellationState> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration();

    void Unregister() noexcept;

  private:
    std::shared_ptr<Detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

}  // namespace Lumiq::Coord
