/*
 * Floods one operation queue from eight threads and then compares what each caller was told with
 * what really ran. Each call has a unique index that names it, selects its slot in the records and
 * run counters, and determines its message, error code and verdict. Callers fill in their own
 * records while the operations update shared atomic counters. The totals are examined only after
 * the callers are joined and both the main loop and the executor are stopped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "sdk/tests/SdkTestSupport.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::CanonOperationContext;
using Canon::ExecutionOptions;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 150;
constexpr int kCalls = kThreads * kCallsPerThread;

// Operations hold this through a shared_ptr, because one may still be running after its caller
// gave up.
struct Shared {
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // Sized once at construction: atomics can be neither copied nor moved, so the vector could not
    // grow later.
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(kCalls);
};

enum class Outcome { Verdict, Canceled, Failed };

// Starts as Failed, so a call that leaves no outcome fails the final check.
struct CallRecord {
    Outcome outcome = Outcome::Failed;
    bool success = false;
    std::string message;
};

std::string NameOf(int index) {
    return "Op" + std::to_string(index);
}

// Many callers on many threads, one executor and a main loop, random cancellations: every caller that
// did not give up gets its own verdict, no function runs twice, none runs after it was skipped, and
// never two at once.
TEST(CanonOperationQueueStressTest, ManyCallersWithRandomCancellations) {
    QueueHarness h;
    h.StartExecutor();
    h.mainLoop->Start();
    auto shared = std::make_shared<Shared>();
    std::vector<CallRecord> records(kCalls);

    std::vector<std::thread> callers;
    callers.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            // A fixed seed per thread repeats the same choices in each run, although the thread
            // timing still varies.
            std::mt19937 random(1234u + static_cast<unsigned>(t));
            for (int k = 0; k < kCallsPerThread; ++k) {
                // Gives each thread its own block of indices, so no two threads write the same
                // record: t = 2, k = 5 gives 305.
                const int index = t * kCallsPerThread + k;
                const ExecutionOptions options{random() % 10 == 0
                                                   ? ExecutionOptions::RunThread::MainThread
                                                   : ExecutionOptions::RunThread::ExecutorThread};
                CancellationTokenSource source;
                // About a quarter of the calls are cancelled before they are made and a quarter
                // after 0 to 1999 microseconds, which may fall before, during or after the run.
                switch (random() % 4) {
                    case 0:
                        source.Cancel();
                        break;
                    case 1:
                        source.CancelAfter(std::chrono::microseconds(random() % 2000));
                        break;
                    default:
                        break;  // never cancelled
                }
                auto function = [shared, index](CanonOperationContext<>& context) {
                    // fetch_add returns the previous value, so anything but 0 means another
                    // operation is still inside.
                    if (shared->running.fetch_add(1) != 0) {
                        shared->overlaps.fetch_add(1);
                    }
                    shared->runs[index].fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                    context.Message = NameOf(index);
                    context.EdsError = static_cast<std::uint32_t>(index);
                    shared->running.fetch_sub(1);
                    return index % 3 != 0;
                };
                CallRecord& record = records[index];
                try {
                    const auto result =
                        h.queue->ExecuteOperationAsync(function, options, source.Token(), NameOf(index));
                    record.outcome = Outcome::Verdict;
                    record.success =
                        result.IsSuccess() && result.EdsError() == static_cast<std::uint32_t>(index);
                    record.message = result.Message();
                } catch (const OperationCanceledException&) {
                    // A cancellation counts as expected only if this call's own source asked for
                    // it.
                    record.outcome = source.IsCancellationRequested() ? Outcome::Canceled : Outcome::Failed;
                } catch (...) {
                    record.outcome = Outcome::Failed;
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    h.mainLoop->Stop();
    h.StopExecutor();

    std::set<std::string> skipped;
    const std::string prefix = "Skipping EDSDK operation ";
    for (const std::string& message : h.MessagesFrom(kItemSource)) {
        if (message.rfind(prefix, 0) == 0) {
            // Cuts the name out of the message: the prefix has 25 characters, so a colon at
            // position 29 leaves the four of "Op12".
            skipped.insert(message.substr(prefix.size(), message.find(':') - prefix.size()));
        }
    }

    int verdicts = 0;
    for (int index = 0; index < kCalls; ++index) {
        const CallRecord& record = records[index];
        const int runs = shared->runs[index].load();
        ASSERT_NE(record.outcome, Outcome::Failed) << NameOf(index);
        ASSERT_LE(runs, 1) << NameOf(index) << " ran twice";
        // A cancelled call may have run once or not at all, so only a verdict demands exactly one
        // run.
        if (record.outcome == Outcome::Verdict) {
            ++verdicts;
            ASSERT_EQ(runs, 1) << NameOf(index);
            ASSERT_EQ(record.message, NameOf(index));
            ASSERT_EQ(record.success, index % 3 != 0) << NameOf(index);
        }
        if (skipped.count(NameOf(index)) != 0) {
            ASSERT_EQ(runs, 0) << NameOf(index) << " ran after it was skipped";
            ASSERT_EQ(record.outcome, Outcome::Canceled) << NameOf(index);
        }
    }
    EXPECT_EQ(shared->overlaps.load(), 0) << "two SDK calls ran at once";
    // Half the calls, about 600 of 1200, are never cancelled, so more than 400 verdicts must
    // arrive.
    EXPECT_GT(verdicts, kCalls / 3);
    EXPECT_FALSE(skipped.empty()) << "no caller gave up while its item waited";
}

}  // namespace
}  // namespace Lumiqhost::Canon
