/*
 * Feeds download start, completion and failure notifications for two cameras into one
 * CanonDownloadMonitor, then checks what waiters, the in-flight count, cancellation tokens and
 * scheduled cleanups show. The rows of a table each run on a fresh fixture, so nothing carries
 * over from one row to the next. Order within a row matters: a waiter catches a download only if
 * it is prepared before that download's start, and it resolves at the end of the download that
 * started it. The last test repeats the same calls from several threads at once, with atomics
 * collecting what the threads see until they are joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/TimeoutException.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "testing/Gate.hpp"

namespace Lumiqhost::Canon::Events::Download {
namespace {

using Canon::Testing::FakeCameraModel;
using Canon::Testing::FakeRef;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;

// Serves two opposite purposes: a bound that must expire while a download is in flight, and a
// bound that must not matter because nothing is in flight.
constexpr std::chrono::milliseconds kShort{20};

// Looks at the completion without blocking, so it can also show that a waiter is still pending.
bool Resolved(const DownloadWaitHandle& handle) {
    return handle.Completion().IsCompleted();
}

// Waits under a token that is never cancelled, so calling it on a pending handle would block the
// test. Callers check for completion first, which turns a lost result into a failure instead of a
// hang.
DownloadCompletionResult ResultOf(const DownloadWaitHandle& handle) {
    return handle.Completion().Wait(CancellationToken::None());
}

// One monitor, a capturing log and two cameras of one list.
struct MonitorFixture {
    // Both cameras come from the same list and differ in their reference, which lets the rows
    // prove that a notification for one does not reach waiters of the other.
    MonitorFixture() {
        list = std::make_shared<State::CameraList>(FakeRef(0x10), model.services);
        first = list->AddCamera(FakeRef(0x100));
        second = list->AddCamera(FakeRef(0x101));
    }

    // Has to stay ahead of the monitor: members are initialised in declaration order, and the
    // monitor's initialiser takes its log factory from here.
    FakeCameraModel model;
    CanonDownloadMonitor monitor{model.log.Factory()};
    std::shared_ptr<State::CameraList> list;
    std::shared_ptr<State::CameraListItem> first;
    std::shared_ptr<State::CameraListItem> second;
};

// A row is a name and a function instead of data columns, because the rows differ in their
// sequence of calls and not just in their values.
struct MonitorCase {
    const char* name;
    std::function<void(MonitorFixture&)> run;
};

class CanonDownloadMonitorCaseTest : public ::testing::TestWithParam<MonitorCase> {};

// The fixture is a local of the test body, so a row starts with a count of 0 and no cancellation
// left from an earlier row.
TEST_P(CanonDownloadMonitorCaseTest, Holds) {
    MonitorFixture fixture;
    GetParam().run(fixture);
}

const MonitorCase kMonitorCases[] = {
    {"TwoUnnamedWaitersStartAndCompleteWithEqualResults",
     [](MonitorFixture& f) {
         // Without an expected name a waiter accepts whichever file starts next on its camera, so
         // one start serves both a and b.
         auto a = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         auto b = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         auto other = f.monitor.PrepareWaitForDownload(*f.second, std::nullopt);
         f.monitor.NotifyDownloadStarted(*f.first, "IMG_0001.JPG");
         EXPECT_TRUE(a.Started().IsCompleted());
         EXPECT_TRUE(b.Started().IsCompleted());
         // The start was for the first camera, so the waiter on the second must stay untouched
         // through the start and the end.
         EXPECT_FALSE(other.Started().IsCompleted());
         f.monitor.NotifyDownloadCompleted(*f.first, "IMG_0001.JPG", 42, "");
         // Asserted rather than expected, because ResultOf would block on a pending handle.
         ASSERT_TRUE(Resolved(a) && Resolved(b));
         EXPECT_EQ(ResultOf(a), ResultOf(b));
         EXPECT_EQ(ResultOf(a).Bytes, 42);
         EXPECT_EQ(ResultOf(a).FilePath, "IMG_0001.JPG");
         EXPECT_TRUE(ResultOf(a).Success);
         EXPECT_FALSE(ResultOf(a).WasCancelled);
         // Less-or-equal, since start and end follow so closely that both may get the same clock
         // value.
         EXPECT_LE(ResultOf(a).StartedAtUtc, ResultOf(a).CompletedAtUtc);
         EXPECT_FALSE(Resolved(other));
     }},
    {"AnExpectedNameMatchesIgnoringCaseAndOtherNamesDoNot",
     [](MonitorFixture& f) {
         // Lower case on purpose: the camera reports IMG_0002.JPG, and the two must still match.
         auto named = f.monitor.PrepareWaitForDownload(*f.first, std::string("img_0002.jpg"));
         f.monitor.NotifyDownloadStarted(*f.first, "IMG_0001.JPG");
         EXPECT_FALSE(named.Started().IsCompleted());
         // Ends the download the waiter did not match. Had it leaked through, the result below
         // would carry 1 byte and success, not 7 bytes and failure.
         f.monitor.NotifyDownloadCompleted(*f.first, "IMG_0001.JPG", 1, "");
         f.monitor.NotifyDownloadStarted(*f.first, "IMG_0002.JPG");
         EXPECT_TRUE(named.Started().IsCompleted());
         // The false flag makes this a plain failure: neither Success nor WasCancelled is set, and
         // the 7 bytes received so far are still reported.
         f.monitor.NotifyDownloadFailed(*f.first, "IMG_0002.JPG", false, 7);
         ASSERT_TRUE(Resolved(named));
         EXPECT_FALSE(ResultOf(named).Success);
         EXPECT_FALSE(ResultOf(named).WasCancelled);
         EXPECT_EQ(ResultOf(named).Bytes, 7);
     }},
    {"AWaiterRegisteredDuringADownloadWaitsForTheNextOne",
     [](MonitorFixture& f) {
         f.monitor.NotifyDownloadStarted(*f.first, "IMG_0001.JPG");
         // Registered after IMG_0001.JPG has started, so that download's end must not resolve it
         // even though the waiter names no file.
         auto late = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         f.monitor.NotifyDownloadCompleted(*f.first, "IMG_0001.JPG", 1, "");
         EXPECT_FALSE(late.Started().IsCompleted());
         EXPECT_FALSE(Resolved(late));
         f.monitor.NotifyDownloadStarted(*f.first, "IMG_0002.JPG");
         // The true flag marks the failed download as cancelled, which shows up as WasCancelled
         // while Success stays false.
         f.monitor.NotifyDownloadFailed(*f.first, "IMG_0002.JPG", true, 3);
         ASSERT_TRUE(Resolved(late));
         EXPECT_EQ(ResultOf(late).FilePath, "IMG_0002.JPG");
         EXPECT_TRUE(ResultOf(late).WasCancelled);
         EXPECT_FALSE(ResultOf(late).Success);
     }},
    {"AnEndNoStartedWaiterCarriesResolvesNobodyAndTheCountNeverGoesBelowZero",
     [](MonitorFixture& f) {
         auto waiter = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         // The waiter was started by A.JPG, so the end of B.JPG does not resolve it. The count
         // does not look at names, though, and falls from 1 to 0.
         f.monitor.NotifyDownloadCompleted(*f.first, "B.JPG", 1, "");
         EXPECT_FALSE(Resolved(waiter));
         EXPECT_EQ(f.monitor.InFlightCount(), 0);
         // A second end with the count already at 0 must leave it there.
         f.monitor.NotifyDownloadFailed(*f.first, "B.JPG", false, 0);
         EXPECT_EQ(f.monitor.InFlightCount(), 0);
         f.monitor.NotifyDownloadStarted(*f.first, "C.JPG");
         // Proves that the count was really held at 0: had it slipped to -1 unseen, this start
         // would bring it to 0, not 1.
         EXPECT_EQ(f.monitor.InFlightCount(), 1);
     }},
    {"WaitingForAllWithNothingInFlightReturnsAtOnce",
     [](MonitorFixture& f) {
         // The bound is an hour so that a wait which wrongly blocks shows as a hang and cannot
         // pass as a short delay.
         EXPECT_NO_THROW(
             f.monitor.WaitForAllDownloadsCompletionAsync(std::chrono::hours(1), CancellationToken::None()));
     }},
    {"WaitingForAllEndsWhenTheDownloadInFlightEnds",
     [](MonitorFixture& f) {
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         Lumiq::Testing::Gate ended;
         // The wait blocks its caller, so it needs its own thread. The gate opens once the wait
         // has returned normally, which makes it the signal the test thread can check.
         std::thread waiter([&] {
             f.monitor.WaitForAllDownloadsCompletionAsync(std::chrono::seconds(10),
                                                          CancellationToken::None());
             ended.Open();
         });
         // The gate must still be closed after 20 ms, because A.JPG has started and not ended.
         EXPECT_FALSE(ended.Wait(kShort));  // still in flight
         f.monitor.NotifyDownloadCompleted(*f.first, "A.JPG", 1, "");
         EXPECT_TRUE(ended.Wait());
         waiter.join();
     }},
    {"WaitingForAllTimesOutWithATimeoutNotACancellation",
     [](MonitorFixture& f) {
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         // A.JPG never ends in this row, so the 20 ms run out. Callers can tell this from a
         // cancellation by the exception type.
         EXPECT_THROW(f.monitor.WaitForAllDownloadsCompletionAsync(kShort, CancellationToken::None()),
                      Lumiq::Coord::TimeoutException);
     }},
    {"WaitingForAllEndsWithTheCallersCancellation",
     [](MonitorFixture& f) {
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         CancellationTokenSource caller;
         // The caller cancels after 20 ms while the wait's own bound is an hour, so the bound
         // cannot be what ends the wait.
         caller.CancelAfter(kShort);
         EXPECT_THROW(f.monitor.WaitForAllDownloadsCompletionAsync(std::chrono::hours(1), caller.Token()),
                      OperationCanceledException);
     }},
    {"CancellationOfAllHoldsForNewCamerasUntilNothingIsInFlight",
     [](MonitorFixture& f) {
         // Taken before the request and kept, to follow one token through the cancellation and
         // past its end.
         const CancellationToken before = f.monitor.GetDownloadCancellationToken(*f.first);
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         f.monitor.RequestCancellationAll();
         EXPECT_TRUE(before.IsCancellationRequested());
         // This camera's token is first asked for after the request and must still come out
         // cancelled; otherwise a camera that appears late would start downloading during the
         // cancellation.
         EXPECT_TRUE(f.monitor.GetDownloadCancellationToken(*f.second).IsCancellationRequested());
         EXPECT_TRUE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
         // Brings the count from 1 to 0, which ends the cancellation: tokens asked for from here
         // on are fresh.
         f.monitor.NotifyDownloadFailed(*f.first, "A.JPG", true, 0);
         EXPECT_FALSE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
         EXPECT_FALSE(f.monitor.GetDownloadCancellationToken(*f.second).IsCancellationRequested());
         // A token that was cancelled stays so. The monitor hands out new tokens and does not
         // revive old ones, so work begun under the old token cannot resume.
         EXPECT_TRUE(before.IsCancellationRequested());
     }},
    {"CancellationUntilSdkStartHoldsOnceNothingIsInFlightUntilTheStart",
     [](MonitorFixture& f) {
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         // Differs from RequestCancellationAll in what lifts it: neither the count reaching 0 nor
         // a completed wait for all does, as the next two calls show.
         f.monitor.RequestCancellationUntilSdkStart();
         f.monitor.NotifyDownloadFailed(*f.first, "A.JPG", true, 0);
         f.monitor.WaitForAllDownloadsCompletionAsync(kShort, CancellationToken::None());
         EXPECT_TRUE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
         EXPECT_TRUE(f.monitor.GetDownloadCancellationToken(*f.second).IsCancellationRequested());
         // Lifts the cancellation for both cameras, so the tokens asked for afterwards are fresh.
         f.monitor.NotifySdkStarted();
         EXPECT_FALSE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
         EXPECT_FALSE(f.monitor.GetDownloadCancellationToken(*f.second).IsCancellationRequested());
     }},
    {"AWaitForAllWithNothingInFlightRenewsCancelledTokens",
     [](MonitorFixture& f) {
         f.monitor.RequestCancellationAll();
         EXPECT_TRUE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
         // With nothing in flight no download end will come to lift the cancellation, so this wait
         // does it as it returns.
         f.monitor.WaitForAllDownloadsCompletionAsync(kShort, CancellationToken::None());
         const CancellationToken renewed = f.monitor.GetDownloadCancellationToken(*f.first);
         EXPECT_FALSE(renewed.IsCancellationRequested());
         // Checks that the renewed token is tied to the monitor as the first one was and follows a
         // later request.
         f.monitor.RequestCancellationAll();
         EXPECT_TRUE(renewed.IsCancellationRequested());
     }},
    {"OnlyTheLastScheduledCleanupRunsAndAFailedDownloadKeepsItPending",
     [](MonitorFixture& f) {
         std::vector<std::string> ran;
         f.monitor.SchedulePostDownloadCleanup(*f.first,
                                               [&](const CancellationToken&) { ran.push_back("first"); });
         // Replaces the cleanup scheduled just before for the same camera; the first one is
         // dropped without running.
         f.monitor.SchedulePostDownloadCleanup(*f.first,
                                               [&](const CancellationToken&) { ran.push_back("second"); });
         // Cleanups are held per camera, so running those of the second camera leaves this one
         // pending.
         f.monitor.ExecutePostDownloadCleanupAsync(*f.second, CancellationToken::None());
         EXPECT_TRUE(ran.empty());
         f.monitor.ExecutePostDownloadCleanupAsync(*f.first, CancellationToken::None());
         // The second call finds nothing to run, because a cleanup is taken out when it runs. That
         // is why the list holds "second" once.
         f.monitor.ExecutePostDownloadCleanupAsync(*f.first, CancellationToken::None());
         EXPECT_EQ(ran, std::vector<std::string>{"second"});
     }},
    {"AFailingCleanupIsLoggedAndNotPassedOn",
     [](MonitorFixture& f) {
         f.monitor.SchedulePostDownloadCleanup(
             *f.first, [](const CancellationToken&) { throw std::runtime_error("movie off"); });
         // The exception must stop inside the monitor and end up as one error line, so that a
         // failed cleanup does not break its caller.
         EXPECT_NO_THROW(f.monitor.ExecutePostDownloadCleanupAsync(*f.first, CancellationToken::None()));
         const Lumiq::Testing::CapturedLine failed{
             Lumiq::Log::LogLevel::Error,
             "Post-download cleanup failed for camera CameraId: 0 ServiceId: " +
                 std::to_string(f.first->ServiceId()),
             true};
         const auto lines = f.model.log.Lines();
         EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 1);
     }},
    {"ADisposedWaiterIsNeverResolvedAndASecondDisposeDoesNothing",
     [](MonitorFixture& f) {
         auto disposed = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         // A second waiter on the same camera shows that the start and end below do reach the
         // camera's waiters, so the silence of the disposed one means something.
         auto kept = f.monitor.PrepareWaitForDownload(*f.first, std::nullopt);
         disposed.Dispose();
         disposed.Dispose();
         EXPECT_TRUE(disposed.IsDisposed());
         f.monitor.NotifyDownloadStarted(*f.first, "A.JPG");
         f.monitor.NotifyDownloadCompleted(*f.first, "A.JPG", 1, "");
         EXPECT_FALSE(disposed.Started().IsCompleted());
         EXPECT_FALSE(Resolved(disposed));
         ASSERT_TRUE(Resolved(kept));
         // Disposing after the end does not take away the result, which is still readable below.
         kept.Dispose();
         EXPECT_TRUE(ResultOf(kept).Success);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CanonDownloadMonitorCaseTest, ::testing::ValuesIn(kMonitorCases),
                         [](const ::testing::TestParamInfo<MonitorCase>& info) { return info.param.name; });

// Threads register, dispose and cancel waiters while another runs downloads one after the other and a
// third cancels everything now and then: every resolved waiter holds the one download that started it,
// and the count ends at 0 without ever going below.
TEST(CanonDownloadMonitorStressTest, WaitersResolveOnceAroundADownloadLoop) {
    MonitorFixture f;
    constexpr int kDownloads = 400;
    // The worker threads count what goes wrong in atomics, and the main thread asserts on the
    // totals after joining them.
    std::atomic<bool> done{false};
    std::atomic<int> belowZero{0};
    std::atomic<int> wrongResults{0};
    std::atomic<int> resolved{0};

    constexpr int kWaiters = 4;
    std::vector<std::thread> waiters;
    waiters.reserve(kWaiters);
    for (int t = 0; t < kWaiters; ++t) {
        // The index is captured by value, since the loop changes t while the thread is already
        // running.
        waiters.emplace_back([&, t] {
            while (!done.load()) {
                std::optional<std::string> expected;
                // Waiters 1 and 3 expect "F1" and "F3", waiters 0 and 2 take whatever starts next.
                // The download loop cycles through F0 to F3, so both expected names keep coming
                // up.
                if (t % 2 == 1) {
                    expected = "F" + std::to_string(t);
                }
                auto handle = f.monitor.PrepareWaitForDownload(*f.first, expected);
                // Two milliseconds keep the thread from sticking on a download that may not come
                // again, so that it gets back to checking done.
                const auto bound = CancellationTokenSource::CreateBounded(std::chrono::milliseconds(2));
                try {
                    (void)handle.Completion().Wait(bound.Token());
                } catch (const OperationCanceledException&) {
                    // not resolved within the bound: disposed unresolved below
                }
                // Asked again outside the try, because the download may end just after the bound
                // has expired; such a result is checked as well.
                if (handle.Completion().IsCompleted()) {
                    const DownloadCompletionResult result = ResultOf(handle);
                    ++resolved;
                    if (!handle.Started().IsCompleted() || result.StartedAtUtc > result.CompletedAtUtc ||
                        (expected && result.FilePath != *expected) || result.FilePath.empty()) {
                        ++wrongResults;
                    }
                }
                if (f.monitor.InFlightCount() < 0) {
                    ++belowZero;
                }
            }
        });
    }
    std::thread canceller([&] {
        while (!done.load()) {
            // Requests often land with nothing in flight, and the wait below then renews the
            // tokens while the waiters and downloads carry on.
            f.monitor.RequestCancellationAll();
            (void)f.monitor.GetDownloadCancellationToken(*f.second);
            try {
                f.monitor.WaitForAllDownloadsCompletionAsync(std::chrono::milliseconds(1),
                                                             CancellationToken::None());
            } catch (const Lumiq::Coord::TimeoutException&) {
                // a download was in flight for longer than the millisecond: expected now and then
            }
        }
    });

    for (int i = 0; i < kDownloads; ++i) {
        const std::string name = "F" + std::to_string(i % 4);
        // Start and end both come from this one thread, so at most one download is in flight at a
        // time.
        f.monitor.NotifyDownloadStarted(*f.first, name);
        std::this_thread::yield();
        // Mixes the outcomes: i = 0 fails as cancelled, i = 3 fails without cancellation, and i =
        // 1 and 2 complete.
        if (i % 3 == 0) {
            f.monitor.NotifyDownloadFailed(*f.first, name, i % 2 == 0, i);
        } else {
            f.monitor.NotifyDownloadCompleted(*f.first, name, i, "");
        }
    }
    // Set after the last download. The threads use the fixture by reference, so they must be
    // joined before it goes out of scope.
    done.store(true);
    for (auto& thread : waiters) {
        thread.join();
    }
    canceller.join();

    EXPECT_EQ(belowZero.load(), 0);
    EXPECT_EQ(wrongResults.load(), 0);
    // Without a single resolved waiter, the zero wrong results above would prove nothing.
    EXPECT_GT(resolved.load(), 0);
    EXPECT_EQ(f.monitor.InFlightCount(), 0);
    // Returns at once and also clears a cancellation the canceller may have left behind, which the
    // next check relies on.
    EXPECT_NO_THROW(f.monitor.WaitForAllDownloadsCompletionAsync(kShort, CancellationToken::None()));
    EXPECT_FALSE(f.monitor.GetDownloadCancellationToken(*f.first).IsCancellationRequested());
}

}  // namespace
}  // namespace Lumiqhost::Canon::Events::Download
