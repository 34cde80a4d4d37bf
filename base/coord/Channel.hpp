#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/ChannelClosedException.hpp"
#include "base/coord/Forever.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiq::Coord {

// What a bounded channel does with a write when it is full.
enum class ChannelFullMode {
    Wait,        // the writer waits for room (back-pressure)
    DropOldest,  // the oldest item is dropped to make room; the write never waits
};

// A queue between threads: items come out in the order they went in. Any number of writers and
// readers (the system's channels each have one reader). Unbounded by default; a capacity makes it
// bounded, with the full mode above. A weight bound (a text's bytes, say) bounds it by the total
// weight of its items as well: a write waits while the items queued and the new one together weigh
// more than the bound, except that an item goes into an empty channel whatever it weighs (so no
// item is refused for good). The weigher must give an item the same weight as long as it is queued;
// it is also called with the channel's lock held, so it must not use the channel.
//
// An item is handed to exactly one reader: a read that ends by cancellation or time-out takes
// nothing, so an item written at that moment stays for the next read. Close hands the items still
// queued back to the caller, so their owner can complete them; after it, writes throw
// ChannelClosedException.
template <typename T>
class Channel {
  public:
    Channel() = default;
    explicit Channel(std::size_t capacity, ChannelFullMode fullMode = ChannelFullMode::Wait)
        : capacity_(capacity), fullMode_(fullMode) {
        if (capacity == 0) {
            throw std::invalid_argument("A bounded channel needs a capacity of at least 1");
        }
    }
    using Weigher = std::function<std::size_t(const T&)>;
    // Bounded by count and by weight; a full channel makes writers wait. Throws
    // std::invalid_argument for a zero capacity or weight bound, or an empty weigher.
    Channel(std::size_t capacity, std::size_t maxWeight, Weigher weigh)
        : Channel(capacity, ChannelFullMode::Wait) {
        if (maxWeight == 0 || !weigh) {
            throw std::invalid_argument(
                "A weight-bounded channel needs a weight bound of at least 1 and a weigher");
        }
        maxWeight_ = maxWeight;
        weigh_ = std::move(weigh);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // An already cancelled token refuses the write (OperationCanceledException, nothing written).
    // A bounded channel in Wait mode blocks while full; the token ends that wait the same way.
    void Write(T item, const CancellationToken& token) {
        token.ThrowIfCancellationRequested();
        const std::size_t weight = weigh_ ? weigh_(item) : 0;
        {
            std::unique_lock lock(mutex_);
            ThrowIfClosed();
            if (!IsFull(weight)) {
                Push(std::move(item), weight);
                return;
            }
            if (fullMode_ == ChannelFullMode::DropOldest) {
                [[maybe_unused]] T dropped = std::move(items_.front());
                items_.pop_front();
                Push(std::move(item), weight);
                lock.unlock();
                return;  // the dropped item is destroyed outside the lock
            }
        }
        // The registration is made before, and so removed after, the lock below: removing it waits
        // for a running callback, which itself takes the lock.
        CancellationTokenRegistration wake = token.Register([this] { WakeAll(); });
        std::unique_lock lock(mutex_);
        ++waiters_;
        roomChanged_.wait(lock,
                          [&] { return closed_ || !IsFull(weight) || token.IsCancellationRequested(); });
        --waiters_;
        ThrowIfClosed();
        if (token.IsCancellationRequested()) {
            throw OperationCanceledException(token);
        }
        Push(std::move(item), weight);
    }

    // Waits for the next item. Throws OperationCanceledException when the token ends the wait and
    // ChannelClosedException once the channel is closed and empty.
    T Read(const CancellationToken& token) {
        token.ThrowIfCancellationRequested();
        {
            std::lock_guard lock(mutex_);
            if (!items_.empty()) {
                return Pop();
            }
        }
        CancellationTokenRegistration wake = token.Register([this] { WakeAll(); });
        std::unique_lock lock(mutex_);
        ++waiters_;
        itemsChanged_.wait(lock,
                           [&] { return !items_.empty() || closed_ || token.IsCancellationRequested(); });
        --waiters_;
        if (token.IsCancellationRequested()) {
            throw OperationCanceledException(token);
        }
        if (items_.empty()) {
            throw ChannelClosedException();
        }
        return Pop();
    }

    // Takes the next item if there is one; never waits.
    std::optional<T> TryRead() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return std::nullopt;
        }
        return Pop();
    }

    // Waits at most the timeout for the next item: nullopt when it ran out. The token and a closed
    // empty channel end the wait as in Read.
    std::optional<T> TryReadFor(std::chrono::nanoseconds timeout, const CancellationToken& token) {
        token.ThrowIfCancellationRequested();
        const auto deadline = std::chrono::steady_clock::now() +
                              std::clamp(timeout, std::chrono::nanoseconds::zero(), kForever);
        {
            std::lock_guard lock(mutex_);
            if (!items_.empty()) {
                return Pop();
            }
        }
        CancellationTokenRegistration wake = token.Register([this] { WakeAll(); });
        std::unique_lock lock(mutex_);
        ++waiters_;
        const bool ready = itemsChanged_.wait_until(
            lock, deadline, [&] { return !items_.empty() || closed_ || token.IsCancellationRequested(); });
        --waiters_;
        if (token.IsCancellationRequested()) {
            throw OperationCanceledException(token);
        }
        if (!ready) {
            return std::nullopt;
        }
        if (items_.empty()) {
            throw ChannelClosedException();
        }
        return Pop();
    }

    // Closes the channel and returns every item still queued, oldest first. Waiting readers and
    // writers are woken (they throw ChannelClosedException). A second call returns nothing.
    std::vector<T> Close() {
        std::vector<T> stranded;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            stranded.reserve(items_.size());
            for (T& item : items_) {
                stranded.push_back(std::move(item));
            }
            items_.clear();
            weight_ = 0;
        }
        itemsChanged_.notify_all();
        roomChanged_.notify_all();
        return stranded;
    }

    bool IsClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    // The total weight of the items queued (0 without a weight bound).
    std::size_t Weight() const {
        std::lock_guard lock(mutex_);
        return weight_;
    }

    // How many readers and writers are blocked in a wait right now (a reader of an empty channel, a
    // writer of a full one).
    std::size_t WaiterCount() const {
        std::lock_guard lock(mutex_);
        return waiters_;
    }

  private:
    // Whether an item of this weight must wait (or, in DropOldest mode, push the oldest out).
    bool IsFull(std::size_t weight) const {
        if (capacity_ != 0 && items_.size() >= capacity_) {
            return true;
        }
        return maxWeight_ != 0 && !items_.empty() && weight > maxWeight_ - std::min(weight_, maxWeight_);
    }

    void ThrowIfClosed() const {
        if (closed_) {
            throw ChannelClosedException();
        }
    }

    void Push(T item, std::size_t weight) {
        items_.push_back(std::move(item));
        weight_ += weight;
        itemsChanged_.notify_all();
    }

    T Pop() {
        T item = std::move(items_.front());
        items_.pop_front();
        if (weigh_) {
            weight_ -= std::min(weight_, weigh_(item));
        }
        if (capacity_ != 0) {
            roomChanged_.notify_all();
        }
        return item;
    }

    void WakeAll() {
        std::lock_guard lock(mutex_);
        itemsChanged_.notify_all();
        roomChanged_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable itemsChanged_;
    std::condition_variable roomChanged_;
    std::deque<T> items_;
    std::size_t capacity_ = 0;
    ChannelFullMode fullMode_ = ChannelFullMode::Wait;
    std::size_t maxWeight_ = 0;  // 0: no weight bound
    Weigher weigh_;
    std::size_t weight_ = 0;  // guarded by mutex_
    bool closed_ = false;
    std::size_t waiters_ = 0;  // guarded by mutex_
};

}  // namespace Lumiq::Coord
