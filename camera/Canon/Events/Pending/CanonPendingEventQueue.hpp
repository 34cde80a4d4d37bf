#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "base/coord/Channel.hpp"
#include "camera/Canon/Events/Pending/ICanonPendingEventQueue.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// The process's pending-event queue over the kit's unbounded channel (see ICanonPendingEventQueue).
class CanonPendingEventQueue final : public ICanonPendingEventQueue {
  public:
    void Write(std::shared_ptr<const ICanonPendingEvent> pendingEvent) override {
        // Unbounded and never closed: the write neither blocks nor fails.
        channel_.Write(std::move(pendingEvent), Lumiq::Coord::CancellationToken::None());
    }
    std::shared_ptr<const ICanonPendingEvent> ReadAsync(
        const Lumiq::Coord::CancellationToken& token) override {
        return channel_.Read(token);
    }
    std::optional<std::shared_ptr<const ICanonPendingEvent>> TryReadFor(
        std::chrono::nanoseconds timeout, const Lumiq::Coord::CancellationToken& token) override {
        return channel_.TryReadFor(timeout, token);
    }
    std::size_t Count() const { return channel_.Count(); }

  private:
    Lumiq::Coord::Channel<std::shared_ptr<const ICanonPendingEvent>> channel_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
