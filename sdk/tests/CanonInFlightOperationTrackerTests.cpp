/*
 * Exercises the bookkeeping around SDK calls: which operation counts as current and for how long,
 * which thread holds the executor role, and whether the SDK is running. The tracker tests report
 * queued, started and finished operations by hand under invented thread ids, so one test thread
 * can play two. Time comes from a fake clock that starts at 1000 and is advanced explicitly, which
 * makes start stamps and durations exact. The other tests need no fixture and build their own
 * object.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/coord/ThreadRegistry.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonInFlightOperationTrackerExtensions.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "testing/FakeMonotonicClock.hpp"

namespace Lumiqhost::Canon {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kThisThread = 11;
constexpr std::int32_t kOtherThread = 12;

class TrackerTest : public ::testing::Test {
  protected:
    // Declared before the tracker because members are built in this order and the tracker is
    // constructed from the clock.
    Lumiq::Testing::FakeMonotonicClock clock_{1000};
    CanonInFlightOperationTracker tracker_{clock_};
};

TEST_F(TrackerTest, WaitingRecordNeverHidesAnotherThreadsExecutingRecord) {
    tracker_.OperationStarted("TakePictureAsync", kThisThread);

    // Thread 12 queues and finishes while thread 11 executes. Neither call may touch the current
    // record, since it belongs to another thread that is inside an SDK call.
    tracker_.OperationQueued("GetPropertyAsync", kOtherThread);
    tracker_.OperationFinished(kOtherThread);

    const auto current = tracker_.CurrentOperation();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(*current, (CanonInFlightOperation{"TakePictureAsync", CanonOperationPhase::Executing,
                                                kThisThread, 1000}));

    tracker_.OperationFinished(kThisThread);
    EXPECT_EQ(tracker_.CurrentOperation(), nullptr);
}

TEST_F(TrackerTest, WaitingRecordReplacesWaitingOrOwnExecutingRecord) {
    tracker_.OperationQueued("A", kThisThread);
    tracker_.OperationQueued("B", kOtherThread);
    EXPECT_EQ(tracker_.CurrentOperation()->OperationName, "B");
    EXPECT_EQ(tracker_.CurrentOperation()->Phase, CanonOperationPhase::AwaitingLock);

    tracker_.OperationStarted("C", kThisThread);
    // C is executing, but it belongs to the same thread that now waits with D, so the record may
    // be replaced.
    tracker_.OperationQueued("D", kThisThread);
    EXPECT_EQ(*tracker_.CurrentOperation(),
              (CanonInFlightOperation{"D", CanonOperationPhase::AwaitingLock, kThisThread, 1000}));
}

TEST_F(TrackerTest, DurationIsNoneWhileIdleAndRestartsWhenTheLockIsTaken) {
    EXPECT_FALSE(tracker_.CurrentDuration().has_value());

    tracker_.OperationQueued("OpenSessionAsync", kThisThread);
    clock_.Advance(3s);
    EXPECT_EQ(tracker_.CurrentDuration(), std::chrono::nanoseconds(3s));

    // Taking the lock starts a new measurement: the 3 s spent waiting are dropped, and the
    // duration goes from 0 to 250 ms.
    tracker_.OperationStarted("OpenSessionAsync", kThisThread);
    EXPECT_EQ(tracker_.CurrentDuration(), std::chrono::nanoseconds(0));
    clock_.Advance(250ms);
    EXPECT_EQ(tracker_.CurrentDuration(), std::chrono::nanoseconds(250ms));

    tracker_.OperationFinished(kThisThread);
    EXPECT_FALSE(tracker_.CurrentDuration().has_value());
}

TEST_F(TrackerTest, RunTrackedRecordsTheCurrentThreadAndClearsEvenOnFailure) {
    const std::int32_t threadId = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
    const int value = RunTracked(tracker_, "CallRunLoop", [&] {
        const auto current = tracker_.CurrentOperation();
        EXPECT_EQ(*current,
                  (CanonInFlightOperation{"CallRunLoop", CanonOperationPhase::Executing, threadId, 1000}));
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(tracker_.CurrentOperation(), nullptr);

    // The lambda names its return type because a body that only throws would otherwise deduce
    // void. The error must reach the caller and still leave no record behind.
    EXPECT_THROW(
        RunTracked(tracker_, "EdsGetEvent", []() -> int { throw std::runtime_error("pump failed"); }),
        std::runtime_error);
    EXPECT_EQ(tracker_.CurrentOperation(), nullptr);
}

TEST(CanonExecutorThreadValidatorTest, ClaimIsKeptByTheFirstThreadForever) {
    CanonExecutorThreadValidator validator;
    EXPECT_FALSE(validator.IsExecutorThread());

    const std::int32_t self = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
    EXPECT_TRUE(validator.TryClaimExecutorThread(self));
    EXPECT_TRUE(validator.TryClaimExecutorThread(self));
    EXPECT_TRUE(validator.IsExecutorThread());

    // Both flags start as the opposite of the expected answer, so they prove that the thread wrote
    // them. Plain bools suffice because join() orders those writes before the reads.
    bool otherClaimed = true;
    bool otherIsExecutor = true;
    std::thread other([&] {
        otherClaimed =
            validator.TryClaimExecutorThread(Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId());
        otherIsExecutor = validator.IsExecutorThread();
    });
    other.join();
    EXPECT_FALSE(otherClaimed);
    EXPECT_FALSE(otherIsExecutor);
    EXPECT_TRUE(validator.IsExecutorThread());
}

TEST(EdsdkRunStateTest, FollowsMarks) {
    EdsdkRunState state;
    EXPECT_FALSE(state.IsSdkRunning());
    state.MarkSdkRunning();
    EXPECT_TRUE(state.IsSdkRunning());
    state.MarkSdkStopped();
    EXPECT_FALSE(state.IsSdkRunning());
}

TEST(EdsdkPlatformInfoTest, ServerPlatformIsMacOsOnArm64) {
    const EdsdkPlatformInfo platform;
    EXPECT_EQ(platform.OsPlatform(), EDSDKLib::OsPlatform::Osx);
    EXPECT_EQ(platform.Architecture(), EDSDKLib::Architecture::Arm64);
    EXPECT_EQ(platform, EdsdkPlatformInfo(EDSDKLib::OsPlatform::Osx, EDSDKLib::Architecture::Arm64));
}

}  // namespace
}  // namespace Lumiqhost::Canon
