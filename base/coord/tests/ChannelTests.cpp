#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Channel.hpp"
#include "base/coord/ChannelClosedException.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Coord {
namespace {

using namespace std::chrono_literals;

CancellationTokenSource Bound() {
    CancellationTokenSource bound;
    bound.CancelAfter(10s);
    return bound;
}

// Several writers, one reader: nothing is lost or repeated, and each writer's items come out in the
// order that writer wrote them.
TEST(Channel, ManyWritersOneReaderKeepEachWritersOrder) {
    Channel<int> channel;
    auto bound = Bound();
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 500;
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                channel.Write(w * kPerWriter + i, bound.Token());
            }
        });
    }
    std::vector<int> last(kWriters, -1);
    for (int n = 0; n < kWriters * kPerWriter; ++n) {
        const int item = channel.Read(bound.Token());
        const int writer = item / kPerWriter;
        ASSERT_GT(item % kPerWriter, last[writer]);
        last[writer] = item % kPerWriter;
    }
    for (auto& t : writers) {
        t.join();
    }
    EXPECT_FALSE(channel.TryRead().has_value());
}

TEST(Channel, AlreadyCancelledTokenRefusesTheWrite) {
    Channel<int> channel;
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    try {
        channel.Write(1, cancelled.Token());
        FAIL() << "write accepted";
    } catch (const OperationCanceledException& ex) {
        EXPECT_TRUE(ex.Token() == cancelled.Token());
    }
    EXPECT_EQ(channel.Count(), 0u);
}

// A reader whose deadline runs out as the item arrives either gets the item or leaves it queued:
// the item is never taken and dropped. Both timed reads are raced: the deadline token (the
// executor's per-pass source) and TryReadFor.
TEST(Channel, TimedReadRacingAWriteNeverLosesTheItem) {
    Channel<int> channel;
    int delivered = 0;
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 200));
            channel.Write(round, CancellationToken::None());
        });
        std::optional<int> got;
        if (round % 2 == 0) {
            auto pass = CancellationTokenSource::CreateLinkedTokenSource(CancellationToken::None());
            pass.CancelAfter(std::chrono::microseconds(400));
            try {
                got = channel.Read(pass.Token());
            } catch (const OperationCanceledException&) {
            }
        } else {
            got = channel.TryReadFor(std::chrono::microseconds(400), CancellationToken::None());
        }
        writer.join();
        if (!got) {
            got = channel.TryRead();
        }
        ASSERT_TRUE(got.has_value()) << "round " << round << " lost its item";
        EXPECT_EQ(*got, round);
        ++delivered;
    }
    EXPECT_EQ(delivered, kRounds);
}

TEST(Channel, TryReadForTimesOutEmptyAndTokenEndsTheWait) {
    Channel<int> channel;
    EXPECT_FALSE(channel.TryReadFor(5ms, CancellationToken::None()).has_value());
    CancellationTokenSource source;
    source.CancelAfter(5ms);
    EXPECT_THROW(channel.TryReadFor(10s, source.Token()), OperationCanceledException);
}

// Close hands back what was still queued so its owner can complete it; a blocked reader wakes with
// the closed error; later writes are refused.
TEST(Channel, CloseReturnsStrandedItemsAndRefusesLaterWrites) {
    Channel<std::shared_ptr<int>> channel;
    auto bound = Bound();
    channel.Write(std::make_shared<int>(1), bound.Token());
    channel.Write(std::make_shared<int>(2), bound.Token());
    auto stranded = channel.Close();
    ASSERT_EQ(stranded.size(), 2u);
    EXPECT_EQ(*stranded[0], 1);
    EXPECT_EQ(*stranded[1], 2);
    EXPECT_TRUE(channel.Close().empty());
    EXPECT_THROW(channel.Write(std::make_shared<int>(3), bound.Token()), ChannelClosedException);
    EXPECT_THROW(channel.Read(bound.Token()), ChannelClosedException);
    EXPECT_FALSE(channel.TryRead().has_value());

    Channel<int> other;
    std::thread reader([&] { EXPECT_THROW(other.Read(bound.Token()), ChannelClosedException); });
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return other.WaiterCount() == 1; }));
    other.Close();
    reader.join();
}

TEST(Channel, BoundedWriterWaitsForRoom) {
    Channel<int> channel(2);
    auto bound = Bound();
    channel.Write(1, bound.Token());
    channel.Write(2, bound.Token());
    std::atomic<bool> written{false};
    std::thread writer([&] {
        channel.Write(3, bound.Token());
        written = true;
    });
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return channel.WaiterCount() == 1; }));
    EXPECT_FALSE(written) << "a full channel took a write";
    EXPECT_EQ(channel.Read(bound.Token()), 1);
    writer.join();
    EXPECT_EQ(channel.Read(bound.Token()), 2);
    EXPECT_EQ(channel.Read(bound.Token()), 3);
}

TEST(Channel, BoundedWritersWaitIsEndedByItsTokenOrByClose) {
    Channel<int> channel(1);
    channel.Write(1, CancellationToken::None());
    CancellationTokenSource source;
    source.CancelAfter(5ms);
    EXPECT_THROW(channel.Write(2, source.Token()), OperationCanceledException);
    EXPECT_EQ(channel.Count(), 1u);
    auto bound = Bound();
    std::thread writer([&] { EXPECT_THROW(channel.Write(3, bound.Token()), ChannelClosedException); });
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return channel.WaiterCount() == 1; }));
    EXPECT_EQ(channel.Close(), std::vector<int>{1});
    writer.join();
}

TEST(Channel, DropOldestKeepsOnlyTheNewestAndNeverWaits) {
    Channel<int> channel(1, ChannelFullMode::DropOldest);
    auto bound = Bound();
    for (int i = 1; i <= 3; ++i) {
        channel.Write(i, bound.Token());
    }
    EXPECT_EQ(channel.Count(), 1u);
    EXPECT_EQ(channel.Read(bound.Token()), 3);
    EXPECT_FALSE(channel.TryRead().has_value());
}

// Far below its count, a channel bounded by bytes makes the writer wait once the next text would pass
// the bound, and lets it go on as soon as a read makes room.
TEST(Channel, ByteBoundedWriterWaitsForRoomLongBeforeTheCount) {
    Channel<std::string> channel(100, 10, [](const std::string& text) { return text.size(); });
    auto bound = Bound();
    channel.Write(std::string(4, 'a'), bound.Token());
    channel.Write(std::string(4, 'b'), bound.Token());
    EXPECT_EQ(channel.Weight(), 8u);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        channel.Write(std::string(4, 'c'), bound.Token());
        written = true;
    });
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return channel.WaiterCount() == 1; }));
    EXPECT_FALSE(written) << "a write went past the byte bound";
    EXPECT_EQ(channel.Weight(), 8u);
    EXPECT_EQ(channel.Read(bound.Token()), "aaaa");
    writer.join();
    EXPECT_EQ(channel.Weight(), 8u);
    EXPECT_EQ(channel.Read(bound.Token()), "bbbb");
    EXPECT_EQ(channel.Read(bound.Token()), "cccc");
    EXPECT_EQ(channel.Weight(), 0u);
}

// A text heavier than the whole bound is never refused for good: it goes into an empty channel, and
// the next write waits until it has been read.
TEST(Channel, ByteBoundedChannelTakesAnOversizedTextWhenEmpty) {
    Channel<std::string> channel(100, 10, [](const std::string& text) { return text.size(); });
    auto bound = Bound();
    channel.Write(std::string(25, 'x'), bound.Token());
    EXPECT_EQ(channel.Weight(), 25u);
    CancellationTokenSource soon;
    soon.CancelAfter(5ms);
    EXPECT_THROW(channel.Write("y", soon.Token()), OperationCanceledException);
    EXPECT_EQ(channel.Read(bound.Token()).size(), 25u);
    channel.Write("y", bound.Token());
    EXPECT_EQ(channel.Close(), std::vector<std::string>{"y"});
    EXPECT_EQ(channel.Weight(), 0u);
}

TEST(Channel, ByteBoundNeedsABoundAndAWeigher) {
    EXPECT_THROW(Channel<std::string>(1, 0, [](const std::string& text) { return text.size(); }),
                 std::invalid_argument);
    EXPECT_THROW(Channel<std::string>(1, 1, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Lumiq::Coord
