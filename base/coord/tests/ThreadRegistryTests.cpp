/*
 * Checks the ids and names that ThreadRegistry gives to threads. A name exists twice, as the full
 * logical name and as the name the operating system holds, and OsNameOfCurrentThread reads the
 * latter straight from pthread so that the two can be compared. Both belong to the calling thread,
 * so each check runs on the thread it is about.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/ThreadRegistry.hpp"

namespace Lumiq::Coord {
namespace {

std::string OsNameOfCurrentThread() {
    // Linux limits a thread name to 16 bytes with its terminator, so 64 leaves ample room.
    std::array<char, 64> buffer{};
    pthread_getname_np(pthread_self(), buffer.data(), buffer.size());
    return buffer.data();
}

// Tests run on the process main thread, which holds the first managed id.
TEST(ThreadRegistry, ProcessMainThreadHoldsTheFirstIdAndKeepsItsOsName) {
    ASSERT_TRUE(ThreadRegistry::IsProcessMainThread());
    EXPECT_EQ(ThreadRegistry::CurrentManagedThreadId(), 1);
    // On Linux the main thread's name is also what tools show as the process name, so only the
    // logical name may change here.
    const std::string osNameBefore = OsNameOfCurrentThread();
    ThreadRegistry::SetCurrentThreadName("MainThread");
    EXPECT_EQ(ThreadRegistry::CurrentThreadName(), "MainThread");
    EXPECT_EQ(OsNameOfCurrentThread(), osNameBefore);
}

TEST(ThreadRegistry, EveryThreadHasItsOwnStableId) {
    constexpr int kThreads = 8;
    std::vector<std::int32_t> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&ids, i] {
            const std::int32_t id = ThreadRegistry::CurrentManagedThreadId();
            EXPECT_EQ(ThreadRegistry::CurrentManagedThreadId(), id);
            EXPECT_FALSE(ThreadRegistry::IsProcessMainThread());
            ids[i] = id;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<std::int32_t> distinct(ids.begin(), ids.end());
    // A thread may end before the next one starts, so an id must not be handed out again after its
    // thread is gone.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(distinct.count(ThreadRegistry::CurrentManagedThreadId()), 0u);
    // The set is sorted, so its first element is the smallest id; 1 belongs to the main thread.
    EXPECT_GT(*distinct.begin(), 1);
}

// "CanonExecutorWorker" has 19 characters and loses its last four; a name of exactly 15 stays
// whole.
TEST(ThreadRegistry, OsNameIsTheLogicalNameCutTo15Characters) {
    struct Case {
        const char* logical;
        const char* os;
    };
    const Case cases[] = {
        {"CanonExecutorWorker", "CanonExecutorWo"},
        {"Exactly15Chars!", "Exactly15Chars!"},
        {"Short", "Short"},
    };
    for (const Case& c : cases) {
        // A fresh thread for each case, because the main thread keeps its OS name.
        std::thread([&c] {
            ThreadRegistry::SetCurrentThreadName(c.logical);
            EXPECT_EQ(ThreadRegistry::CurrentThreadName(), c.logical);
            EXPECT_EQ(OsNameOfCurrentThread(), c.os);
        }).join();
    }
}

}  // namespace
}  // namespace Lumiq::Coord
