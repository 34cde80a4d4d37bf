/*
 * Hands announced files from the thread that queues them to the thread that downloads them; both
 * calls go straight to one channel member, which does the ordering and waiting.
 */
#pragma once

#include <utility>

#include "base/coord/Channel.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadQueue.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The process's download queue over the kit's unbounded channel (see ICanonDownloadQueue).
class CanonDownloadQueue final : public ICanonDownloadQueue {
  public:
    void EnqueueAsync(CanonDownloadItem item, const Lumiq::Coord::CancellationToken& token) override {
        // The item arrived by value, so it is moved on instead of copied again.
        channel_.Write(std::move(item), token);
    }
    CanonDownloadItem ReadAsync(const Lumiq::Coord::CancellationToken& token) override {
        return channel_.Read(token);
    }

  private:
    Lumiq::Coord::Channel<CanonDownloadItem> channel_;
};

}  // namespace Lumiqhost::Canon::Events::Download
