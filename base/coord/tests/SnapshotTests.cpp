/*
 * Checks a holder of a shared pointer to a const value, which is replaced whole rather than edited
 * in place. The single-threaded tests pin down what each kind of swap returns and leaves behind,
 * with the conditional ones decided by a predicate or an expected pointer. The last test runs two
 * writers against two readers.
 */
#include "base/coord/Snapshot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Lumiq::Coord {
namespace {

TEST(SnapshotTest, ExchangeHandsBackTheDisplacedValue) {
    Snapshot<std::string> snapshot(std::make_shared<const std::string>("first"));
    auto displaced = snapshot.Exchange(std::make_shared<const std::string>("second"));
    EXPECT_EQ(*displaced, "first");
    EXPECT_EQ(*snapshot.Load(), "second");
}

TEST(SnapshotTest, ExchangeIfLeavesTheValueAloneWhenRefused) {
    Snapshot<int> snapshot(std::make_shared<const int>(1));
    auto next = std::make_shared<const int>(2);
    // next is passed by reference, so a refused exchange must leave it at 2 as well as leaving the
    // snapshot at 1.
    EXPECT_FALSE(snapshot.ExchangeIf(next, [](const auto& current) { return *current > 5; }));
    EXPECT_EQ(*next, 2);
    EXPECT_EQ(*snapshot.Load(), 1);
    EXPECT_TRUE(snapshot.ExchangeIf(next, [](const auto& current) { return *current == 1; }));
    // On success next receives the displaced value: it goes from 2 to 1 while the snapshot goes
    // from 1 to 2.
    EXPECT_EQ(*next, 1);
    EXPECT_EQ(*snapshot.Load(), 2);
}

TEST(SnapshotTest, CompareExchangeReplacesOnlyTheExpectedValue) {
    auto first = std::make_shared<const int>(1);
    Snapshot<int> snapshot(first);
    // The comparison is by pointer, not by content: this other object also holds 1 and is still
    // refused.
    EXPECT_FALSE(snapshot.CompareExchange(std::make_shared<const int>(1), std::make_shared<const int>(3)));
    EXPECT_EQ(snapshot.Load(), first);
    EXPECT_TRUE(snapshot.CompareExchange(first, nullptr));
    EXPECT_EQ(snapshot.Load(), nullptr);
}

// Readers and writers on several threads: every read sees a whole value that some writer stored.
TEST(SnapshotTest, ReadersSeeWholeValuesWhileWritersReplaceThem) {
    Snapshot<std::vector<int>> snapshot(std::make_shared<const std::vector<int>>(64, 0));
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int writer = 1; writer <= 2; ++writer) {
        threads.emplace_back([&snapshot, writer] {
            for (int round = 0; round < 2000; ++round) {
                // All 64 items of a stored vector are equal, and the writers' numbers never
                // overlap (10000 to 11999 and 20000 to 21999), so a mix of two stores would show
                // up as differing items.
                snapshot.Store(std::make_shared<const std::vector<int>>(64, writer * 10000 + round));
            }
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&snapshot, &torn] {
            for (int round = 0; round < 2000; ++round) {
                // This local pointer keeps the vector alive while the loop reads it, even if a
                // writer replaces it meanwhile.
                auto value = snapshot.Load();
                for (int item : *value) {
                    if (item != value->front()) {
                        torn = true;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(torn);
}

}  // namespace
}  // namespace Lumiq::Coord
