#include <gtest/gtest.h>

#include "camera/tests/sim/CameraSimHarness.hpp"

namespace Lumiqhost::Tests::Sim {
namespace {

TEST(CanonSdkLifecycleOperationSimTest, StartStopStartRunsOnTheMainThreadWithoutViolation) {
    CameraSimHarness harness;
    const std::uint32_t violationsBefore = harness.simulator.ViolationCount();
    harness.LoadScenario(CameraSimHarness::Scenario(1));

    const auto started = harness.StartSdk();
    EXPECT_TRUE(started.IsSuccess());
    EXPECT_EQ(started.Message(), "EdsInitializeSDK OK");
    EXPECT_TRUE(harness.runState->IsSdkRunning());

    const auto stopped = harness.StopSdk();
    EXPECT_TRUE(stopped.IsSuccess());
    EXPECT_EQ(stopped.Message(), "EdsTerminateSDK OK");
    EXPECT_FALSE(harness.runState->IsSdkRunning());

    const auto again = harness.StartSdk();
    EXPECT_TRUE(again.IsSuccess()) << again.Message();
    EXPECT_TRUE(harness.runState->IsSdkRunning());
    const auto rescanned = harness.Rescan();
    EXPECT_TRUE(rescanned.IsSuccess()) << rescanned.Message();
    harness.store->SetCameraList(rescanned.ResultData());
    harness.store->TerminateAsync(harness.Bound());
    EXPECT_EQ(harness.simulator.LiveObjectCount(), 0);
    EXPECT_TRUE(harness.StopSdk().IsSuccess());
    EXPECT_EQ(harness.simulator.ViolationCount(), violationsBefore) << harness.simulator.LastViolation();
}

}  // namespace
}  // namespace Lumiqhost::Tests::Sim
