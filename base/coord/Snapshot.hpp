#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace Lumiq::Coord {

// A replaceable, immutable value shared between threads: readers copy the current pointer out, writers
// replace it as a whole. The guard covers only the pointer swap, so a reader never waits behind the
// work that built a value; a displaced value is released outside the guard (by whoever holds the
// pointer handed back). Any thread. (Not std::atomic<std::shared_ptr>: libstdc++ 12 unlocks its load with
// relaxed order, which ThreadSanitizer reports as a race.)
template <typename T>
class Snapshot {
  public:
    using Pointer = std::shared_ptr<const T>;

    Snapshot() = default;
    explicit Snapshot(Pointer initial) : current_(std::move(initial)) {}

    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    Pointer Load() const noexcept {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // Installs `next` and hands back the value it displaced.
    [[nodiscard]] Pointer Exchange(Pointer next) noexcept {
        std::lock_guard lock(mutex_);
        current_.swap(next);
        return next;
    }

    void Store(Pointer next) noexcept { Pointer displaced = Exchange(std::move(next)); }

    // Installs `next` only when `shouldReplace(current)` holds (called under the guard: keep it short,
    // no waits). On success `next` holds the displaced value afterwards; on refusal it is unchanged.
    template <typename Predicate>
    bool ExchangeIf(Pointer& next, Predicate&& shouldReplace) {
        std::lock_guard lock(mutex_);
        if (!std::forward<Predicate>(shouldReplace)(current_)) {
            return false;
        }
        current_.swap(next);
        return true;
    }

    // Installs `next` only while the current value is `expected` (compared by identity).
    bool CompareExchange(const Pointer& expected, Pointer next) noexcept {
        Pointer displaced;
        std::lock_guard lock(mutex_);
        if (current_ != expected) {
            return false;
        }
        displaced = std::exchange(current_, std::move(next));
        return true;
    }

  private:
    mutable std::mutex mutex_;
    Pointer current_;  // guarded by mutex_
};

}  // namespace Lumiq::Coord
