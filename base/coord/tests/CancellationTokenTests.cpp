#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/Sleep.hpp"

namespace Lumiq::Coord {
namespace {

using namespace std::chrono_literals;

// Ends the test with a failure instead of hanging when a token never fires.
void ExpectCancelledWithin(const CancellationToken& token, std::chrono::milliseconds bound) {
    EXPECT_TRUE(token.WaitFor(bound)) << "token was not cancelled within " << bound.count() << " ms";
}

TEST(CancellationToken, NoneNeverFiresAndEqualsNone) {
    const CancellationToken none = CancellationToken::None();
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_TRUE(none == CancellationToken());
    bool called = false;
    auto registration = none.Register([&] { called = true; });
    EXPECT_FALSE(none.WaitFor(1ms));
    EXPECT_NO_THROW(none.ThrowIfCancellationRequested());
    EXPECT_FALSE(called);
}

TEST(CancellationToken, CancelRunsCallbacksOnceAndLateRegistrationRunsInline) {
    CancellationTokenSource source;
    int calls = 0;
    auto first = source.Token().Register([&] { ++calls; });
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, 1);
    auto late = source.Token().Register([&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST(CancellationToken, UnregisteredCallbackNeverRuns) {
    CancellationTokenSource source;
    bool called = false;
    {
        auto registration = source.Token().Register([&] { called = true; });
    }
    source.Cancel();
    EXPECT_FALSE(called);
}

TEST(CancellationToken, ExceptionCarriesTheTokenThatEndedTheWait) {
    CancellationTokenSource mine;
    CancellationTokenSource other;
    mine.Cancel();
    try {
        mine.Token().ThrowIfCancellationRequested();
        FAIL() << "no exception";
    } catch (const OperationCanceledException& ex) {
        EXPECT_TRUE(ex.Token() == mine.Token());
        EXPECT_FALSE(ex.Token() == other.Token());
        EXPECT_FALSE(ex.Token() == CancellationToken::None());
    }
}

// Unregistering while the callback runs on the cancelling thread must wait for it to finish, so the
// callback never touches a destroyed object.
TEST(CancellationToken, UnregisterWaitsForARunningCallback) {
    for (int round = 0; round < 20; ++round) {
        CancellationTokenSource source;
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
        auto registration = source.Token().Register([&] {
            started = true;
            std::this_thread::sleep_for(2ms);
            finished = true;
        });
        std::thread canceller([&] { source.Cancel(); });
        while (!started) {
            std::this_thread::yield();
        }
        registration.Unregister();
        EXPECT_TRUE(finished);
        canceller.join();
    }
}

TEST(CancellationTokenSource, LinkedSourceFollowsAnyParent) {
    for (int parentToCancel = 0; parentToCancel < 2; ++parentToCancel) {
        CancellationTokenSource first;
        CancellationTokenSource second;
        auto linked = CancellationTokenSource::CreateLinkedTokenSource(first.Token(), second.Token(),
                                                                       CancellationToken::None());
        EXPECT_FALSE(linked.IsCancellationRequested());
        (parentToCancel == 0 ? first : second).Cancel();
        EXPECT_TRUE(linked.IsCancellationRequested());
        EXPECT_FALSE((parentToCancel == 0 ? second : first).IsCancellationRequested());
    }
}

TEST(CancellationTokenSource, LinkedToAnAlreadyCancelledParentStartsCancelled) {
    CancellationTokenSource parent;
    parent.Cancel();
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    EXPECT_TRUE(linked.IsCancellationRequested());
}

TEST(CancellationTokenSource, CancellingTheLinkedSourceLeavesTheParentAlone) {
    CancellationTokenSource parent;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    linked.Cancel();
    EXPECT_FALSE(parent.IsCancellationRequested());
}

TEST(CancellationTokenSource, DestroyedLinkedSourceNoLongerFollowsItsParent) {
    CancellationTokenSource parent;
    CancellationToken orphan;
    {
        auto linked = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
        orphan = linked.Token();
    }
    parent.Cancel();
    EXPECT_FALSE(orphan.IsCancellationRequested());
}

// A bounded source (a clean-up's own deadline, also ended by the stop token): the deadline fires on
// its own, and the given token still cancels it before the deadline.
TEST(CancellationTokenSource, BoundedSourceEndsAtItsDeadlineOrWithAGivenToken) {
    CancellationTokenSource stop;
    {
        const auto started = std::chrono::steady_clock::now();
        auto pass = CancellationTokenSource::CreateBounded(20ms, {stop.Token()});
        EXPECT_FALSE(pass.IsCancellationRequested());
        ExpectCancelledWithin(pass.Token(), 2s);
        EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
        EXPECT_FALSE(stop.IsCancellationRequested());
    }
    {
        auto pass = CancellationTokenSource::CreateBounded(10s, {CancellationToken::None(), stop.Token()});
        std::thread stopper([&] { stop.Cancel(); });
        ExpectCancelledWithin(pass.Token(), 2s);
        stopper.join();
    }
}

TEST(CancellationTokenSource, CancelAfterReplacesTheEarlierDeadlineAndDiesWithItsSource) {
    CancellationTokenSource source;
    source.CancelAfter(50ms);
    source.CancelAfter(10s);
    EXPECT_FALSE(source.Token().WaitFor(100ms));

    CancellationToken orphan;
    {
        CancellationTokenSource shortLived;
        shortLived.CancelAfter(50ms);
        orphan = shortLived.Token();
    }
    EXPECT_FALSE(orphan.WaitFor(100ms));
}

// Many short-lived deadlines at once, as a hundred passes a second of several loops make them.
TEST(CancellationTokenSource, ManyDeadlinesAllFire) {
    std::vector<CancellationTokenSource> sources(200);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sources[i].CancelAfter(std::chrono::milliseconds(i % 20));
    }
    for (auto& source : sources) {
        ExpectCancelledWithin(source.Token(), 2s);
    }
}

TEST(Sleep, EndsEarlyWithTheTokensCancellation) {
    CancellationTokenSource source;
    source.CancelAfter(10ms);
    const auto started = std::chrono::steady_clock::now();
    try {
        Lumiq::Coord::Sleep(10s, source.Token());
        FAIL() << "no exception";
    } catch (const OperationCanceledException& ex) {
        EXPECT_TRUE(ex.Token() == source.Token());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(Sleep, AlreadyCancelledTokenThrowsEvenForZeroAndPlainSleepReturns) {
    CancellationTokenSource source;
    source.Cancel();
    EXPECT_THROW(Lumiq::Coord::Sleep(0ms, source.Token()), OperationCanceledException);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(Lumiq::Coord::Sleep(5ms, CancellationToken::None()));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5ms);
}

}  // namespace
}  // namespace Lumiq::Coord
