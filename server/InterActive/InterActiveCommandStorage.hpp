#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Lumiqhost::InterActive {

// The console's client identity, one per process: the client id "InterActive_" + the Unix time in
// milliseconds at which it was made, and the counter of the requests the console commands create (the
// first request gets 1). The id never changes; the counter only grows. Any thread.
class InterActiveCommandStorage {
  public:
    explicit InterActiveCommandStorage(std::int64_t createdUnixMilliseconds);
    // An identity made now.
    InterActiveCommandStorage();

    const std::string& ClientId() const noexcept { return clientId_; }
    // The sequence number of the next request: one more than the last one handed out.
    std::int32_t NextClientSeqId() noexcept { return counter_.fetch_add(1) + 1; }

  private:
    const std::string clientId_;
    std::atomic<std::int32_t> counter_{0};
};

}  // namespace Lumiqhost::InterActive
