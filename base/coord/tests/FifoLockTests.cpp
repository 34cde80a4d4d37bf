#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/FifoLock.hpp"
#include "base/coord/LockRecursionException.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Coord {
namespace {

using namespace std::chrono_literals;

// Polls until the lock has the given number of waiters; false after a generous bound.
bool WaitForWaiters(const FifoLock& lock, std::size_t count) {
    return Lumiq::Testing::WaitUntil([&] { return lock.WaiterCount() == count; });
}

// Threads queue up one after another behind a holder; each release hands the lock to the longest
// waiter, so they get it in the order they asked, and a newcomer cannot overtake them.
TEST(FifoLock, GrantsWaitersInArrivalOrderAcrossThreads) {
    FifoLock lock;
    CancellationTokenSource bound;
    bound.CancelAfter(10s);
    auto holder = lock.Acquire(bound.Token());
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    constexpr int kWaiters = 8;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            auto handle = lock.Acquire(bound.Token());
            std::lock_guard guard(orderMutex);
            order.push_back(i);
        });
        ASSERT_TRUE(WaitForWaiters(lock, static_cast<std::size_t>(i + 1)));
    }
    holder.Release();
    EXPECT_FALSE(lock.TryAcquire()) << "a newcomer overtook the waiters";
    for (auto& t : waiters) {
        t.join();
    }
    std::vector<int> expected(kWaiters);
    for (int i = 0; i < kWaiters; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(lock.IsHeld());
}

TEST(FifoLock, FreeLockIsTakenEvenWithACancelledTokenAndHeldLockRefusesIt) {
    FifoLock lock;
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    auto first = lock.Acquire(cancelled.Token());
    ASSERT_TRUE(first);
    std::thread other([&] {
        try {
            auto second = lock.Acquire(cancelled.Token());
            ADD_FAILURE() << "a held lock was granted";
        } catch (const OperationCanceledException& ex) {
            EXPECT_TRUE(ex.Token() == cancelled.Token());
        }
        EXPECT_FALSE(lock.TryAcquire());
    });
    other.join();
    first.Release();
    EXPECT_TRUE(lock.TryAcquire());
}

TEST(FifoLock, WaiterThatGivesUpLeavesTheHolderWithTheLock) {
    FifoLock lock;
    auto holder = lock.Acquire(CancellationToken::None());
    CancellationTokenSource giveUp;
    std::thread waiter(
        [&] { EXPECT_THROW(auto h = lock.Acquire(giveUp.Token()), OperationCanceledException); });
    ASSERT_TRUE(WaitForWaiters(lock, 1));
    giveUp.Cancel();
    waiter.join();
    EXPECT_EQ(lock.WaiterCount(), 0u);
    EXPECT_TRUE(lock.IsHeld());
    holder.Release();
    EXPECT_FALSE(lock.IsHeld()) << "the lock went to a waiter that had given up";
}

TEST(FifoLock, HolderAskingAgainThrowsInsteadOfHanging) {
    FifoLock lock;
    auto holder = lock.Acquire(CancellationToken::None());
    EXPECT_THROW(auto again = lock.Acquire(CancellationToken::None()), LockRecursionException);
    EXPECT_FALSE(lock.TryAcquire());
    holder.Release();
    auto after = lock.Acquire(CancellationToken::None());
    EXPECT_TRUE(after);
}

// The holder releases at the moment the waiter's token fires. Whichever wins, the waiter either owns
// the lock (and releases it) or gets the cancellation, the lock ends free, and nobody hangs.
TEST(FifoLock, CancelRacingGrantNeitherLeaksTheLockNorLosesTheWakeUp) {
    FifoLock lock;
    int granted = 0;
    int cancelled = 0;
    for (int round = 0; round < 300; ++round) {
        auto holder = lock.Acquire(CancellationToken::None());
        CancellationTokenSource waiterToken;
        std::atomic<bool> gotIt{false};
        std::thread waiter([&] {
            try {
                auto handle = lock.Acquire(waiterToken.Token());
                gotIt = true;
            } catch (const OperationCanceledException&) {
            }
        });
        if (round % 3 != 0) {
            ASSERT_TRUE(WaitForWaiters(lock, 1));  // else the token may fire before the waiter queues
        }
        std::thread canceller([&] { waiterToken.Cancel(); });
        holder.Release();
        canceller.join();
        waiter.join();
        (gotIt ? granted : cancelled)++;
        ASSERT_FALSE(lock.IsHeld()) << "round " << round << " leaked the lock";
        ASSERT_EQ(lock.WaiterCount(), 0u);
    }
    EXPECT_EQ(granted + cancelled, 300);
}

// A waiter whose token fires right after it was handed the lock owns it; the next waiter gets the
// lock once that owner releases, and not before.
TEST(FifoLock, WaiterGrantedAsItsTokenFiresStillOwnsTheLock) {
    FifoLock lock;
    CancellationTokenSource bound;
    bound.CancelAfter(10s);
    auto holder = lock.Acquire(bound.Token());
    CancellationTokenSource firstToken;
    std::atomic<bool> firstOwns{false};
    std::atomic<bool> releaseFirst{false};
    std::thread first([&] {
        auto handle = lock.Acquire(firstToken.Token());
        firstOwns = true;
        while (!releaseFirst) {
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(WaitForWaiters(lock, 1));
    std::atomic<bool> secondOwns{false};
    std::thread second([&] {
        auto handle = lock.Acquire(bound.Token());
        secondOwns = true;
    });
    ASSERT_TRUE(WaitForWaiters(lock, 2));
    holder.Release();
    firstToken.Cancel();
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return firstOwns.load(); }));
    EXPECT_TRUE(WaitForWaiters(lock, 1));  // the second is still waiting behind the first
    EXPECT_FALSE(secondOwns);
    releaseFirst = true;
    first.join();
    second.join();
    EXPECT_TRUE(secondOwns);
}

TEST(FifoLock, HandleMovesAndReleasesOnce) {
    FifoLock lock;
    FifoLock::Releaser outer;
    {
        auto inner = lock.Acquire(CancellationToken::None());
        outer = std::move(inner);
        EXPECT_FALSE(inner);  // NOLINT(bugprone-use-after-move): the moved-from handle is checked
    }
    EXPECT_TRUE(lock.IsHeld());
    std::thread other([released = std::move(outer)]() mutable { released.Release(); });
    other.join();
    EXPECT_FALSE(lock.IsHeld());
}

TEST(FifoLock, OnlyTheHolderCountsAsHoldingIt) {
    FifoLock lock;
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    auto held = lock.Acquire(CancellationToken::None());
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    bool elsewhere = true;
    std::thread other([&] { elsewhere = lock.IsHeldByCurrentThread(); });
    other.join();
    EXPECT_FALSE(elsewhere);
    held.Release();
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

}  // namespace
}  // namespace Lumiq::Coord
