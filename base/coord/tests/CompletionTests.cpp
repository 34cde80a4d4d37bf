/*
 * Exercises Completion as a one-shot outcome that several threads may race to set and wait for.
 * Observe turns what a waiter saw into text and Expected builds the same text from the winning
 * attempt, so one string comparison covers value, failure and cancellation alike. Wait throws
 * OperationCanceledException for two reasons, a canceled completion or the waiter's own fired
 * token, and two tests tell them apart by the token the exception carries. Waits that another
 * thread must end get a token that fires after 10 seconds, so a lost wake-up ends the wait rather
 * than hanging the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Coord {
namespace {

using namespace std::chrono_literals;

// The order matters: the race test casts n % 3 to a Kind, so attempt 4 gives 1, a Failure.
enum class Kind { Value, Failure, Cancel };

// What a waiter saw: the value, the failure's text, or the cancellation.
std::string Observe(const Completion<int>& completion, const CancellationToken& token) {
    try {
        return "value " + std::to_string(completion.Wait(token));
    } catch (const OperationCanceledException&) {
        // Reached for a canceled completion and for a fired waiter token alike; the text does not
        // say which.
        return "canceled";
    } catch (const std::runtime_error& ex) {
        return std::string("failure ") + ex.what();
    }
}

bool Complete(Completion<int>& completion, Kind kind, int n, const CancellationToken& token) {
    switch (kind) {
        case Kind::Value:
            return completion.TrySetResult(n);
        case Kind::Failure:
            // The attempt's number becomes the failure's text, so "failure 4" names the attempt
            // that won.
            return completion.TrySetException(std::make_exception_ptr(std::runtime_error(std::to_string(n))));
        case Kind::Cancel:
            return completion.TrySetCanceled(token);
    }
    return false;
}

std::string Expected(Kind kind, int n) {
    switch (kind) {
        case Kind::Value:
            return "value " + std::to_string(n);
        case Kind::Failure:
            return "failure " + std::to_string(n);
        case Kind::Cancel:
            return "canceled";
    }
    return {};
}

// Threads race to complete one completion with values, failures and cancellations: exactly one
// wins, and every waiter (blocked before, or arriving after) sees that winner's outcome.
TEST(Completion, FirstCompletionWinsAcrossThreads) {
    CancellationTokenSource bound;
    bound.CancelAfter(10s);
    for (int round = 0; round < 50; ++round) {
        Completion<int> completion;
        CancellationTokenSource cancelSource;
        std::vector<std::string> seen(3);
        std::vector<std::thread> waiters;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            // i is captured by value because the loop changes it while the threads run. Each
            // waiter writes its own element of a vector that is already full size, so no lock is
            // needed.
            waiters.emplace_back([&, i] { seen[i] = Observe(completion, bound.Token()); });
        }
        constexpr int kCompleters = 6;
        std::atomic<int> winners{0};
        std::atomic<int> winner{-1};
        std::atomic<bool> go{false};
        std::vector<std::thread> completers;
        completers.reserve(kCompleters);
        for (int n = 0; n < kCompleters; ++n) {
            completers.emplace_back([&, n] {
                // Holds the completers back until all of them exist, so that their attempts
                // overlap instead of the first thread winning before the last is created.
                while (!go) {
                    std::this_thread::yield();
                }
                if (Complete(completion, static_cast<Kind>(n % 3), n, cancelSource.Token())) {
                    ++winners;
                    winner = n;
                }
            });
        }
        go = true;
        for (auto& t : completers) {
            t.join();
        }
        for (auto& t : waiters) {
            t.join();
        }
        // Must come before winner is used: without a winner it is still -1, and -1 % 3 is -1,
        // which is no Kind.
        ASSERT_EQ(winners.load(), 1);
        // With winner 4, 4 % 3 is 1, so the expected text is "failure 4".
        const std::string expected = Expected(static_cast<Kind>(winner % 3), winner);
        for (const auto& outcome : seen) {
            EXPECT_EQ(outcome, expected);
        }
        EXPECT_EQ(Observe(completion, bound.Token()), expected);
        EXPECT_TRUE(completion.IsCompleted());
    }
}

TEST(Completion, CancellationCarriesTheCompletersToken) {
    Completion<void> completion;
    CancellationTokenSource completer;
    CancellationTokenSource waiter;
    EXPECT_TRUE(completion.TrySetCanceled(completer.Token()));
    EXPECT_FALSE(completion.TrySetResult());
    try {
        completion.Wait(waiter.Token());
        FAIL() << "no exception";
    } catch (const OperationCanceledException& ex) {
        // The waiter's token never fires, so the exception can only come from the completion and
        // must carry the token given to TrySetCanceled.
        EXPECT_TRUE(ex.Token() == completer.Token());
    }
}

TEST(Completion, WaitTestsItsTokenFirst) {
    Completion<int> completion;
    completion.TrySetResult(7);
    CancellationTokenSource source;
    source.Cancel();
    try {
        // The value 7 is already there, yet the cancelled token is what decides this wait.
        completion.Wait(source.Token());
        FAIL() << "no exception";
    } catch (const OperationCanceledException& ex) {
        EXPECT_TRUE(ex.Token() == source.Token());
    }
    // The refused wait used nothing up: a token that is not cancelled still gets the value.
    EXPECT_EQ(completion.Wait(CancellationToken::None()), 7);
}

TEST(Completion, TokenEndsAPendingWaitAndTheOutcomeStaysOpen) {
    Completion<int> completion;
    CancellationTokenSource source;
    source.CancelAfter(10ms);
    EXPECT_THROW(completion.Wait(source.Token()), OperationCanceledException);
    // A token that fires ends only that waiter's wait; the completion stays unset and can still
    // take a result.
    EXPECT_FALSE(completion.IsCompleted());
    EXPECT_TRUE(completion.TrySetResult(3));
}

TEST(Completion, CopiesShareTheOutcomeAndWakeABlockedWaiter) {
    Completion<std::string> completion;
    Completion<std::string> copy = completion;
    CancellationTokenSource bound;
    bound.CancelAfter(10s);
    std::string seen;
    std::thread waiter([&] { seen = completion.Wait(bound.Token()); });
    // Waits until the other thread is really blocked, as counted through the copy. Otherwise the
    // result could be set before Wait begins, and no wake-up would be tested.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return copy.WaiterCount() == 1; }));
    EXPECT_TRUE(copy.TrySetResult("done"));
    waiter.join();
    EXPECT_EQ(seen, "done");
}

}  // namespace
}  // namespace Lumiq::Coord
