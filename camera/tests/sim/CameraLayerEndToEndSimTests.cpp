/*
 * Walks one camera session from SDK start to SDK stop against the simulator: rescan, open, two
 * property reads, a volume listing and a format. Each step uses what an earlier one returned, so
 * the fatal assertions stop the test where going on would make no sense. The simulator's call log,
 * read after the stop, shows which thread made which SDK calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Lumiqhost::Canon::Testing::CameraSimHarness;
using LumiqServerApi::Abstraction::PropertyIdType;
using LumiqServerApi::Common::PropertyValue;

// The thread ("thread" member) of the first call-log line of `fn`.
std::string ThreadOf(const Lumiq::Testing::SimCallLogFile& log, const std::string& fn) {
    // Takes the text from the member's name up to the next comma, for instance "thread":7 with its
    // key. The callers compare these texts with each other, so the number need not be parsed.
    for (const auto& line : log.Read()) {
        if (line.Fn == fn) {
            const auto begin = line.Line.find("\"thread\":");
            return line.Line.substr(begin, line.Line.find(',', begin) - begin);
        }
    }
    // Naming the function makes two different absent functions compare unequal, so an equality
    // check cannot pass on calls that were not made.
    return "no " + fn;
}

TEST(CameraLayerEndToEndSimTest, StartRescanOpenReadListFormatAndStopLeaveNothingBehind) {
    // Declared before the harness and so destroyed after it: the directory with the call log
    // outlives the simulator session that writes there.
    Lumiq::Testing::TempDirectory folder;
    const Lumiq::Testing::SimCallLogFile callLog(folder.Path() / "calls.jsonl");
    ::setenv("EDSDK_SIM_LOG", callLog.Path().c_str(), 1);
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(2));
    auto properties = std::make_shared<CanonPropertyOperation>(
        std::make_shared<CanonInternalPropertyOperation>(harness.queue, harness.log.Factory()),
        harness.log.Factory());
    CanonVolumeOperation volumes(harness.queue, harness.services, harness.log.Factory());

    const auto list = harness.StartWithCameras();
    ASSERT_NE(list, nullptr);
    // Set by the test itself, so that the check for a cleared flag after the stop has something to
    // prove.
    harness.store->SetSdkInitialized(true);
    ASSERT_EQ(list->Count(), 2u);
    // The second camera of the list is used, and the body id SIM1 confirms after opening that the
    // index led to the right one.
    const auto camera = (*list)[1];
    const auto opened = harness.Open(camera);
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    EXPECT_EQ(camera->CameraBodyIdentification(), "SIM1");

    const auto productName =
        properties->GetPropertyAsync(camera, PropertyIdType::GetOnlyString::ProductName(), harness.Bound());
    ASSERT_TRUE(productName.IsSuccess()) << productName.Message();
    EXPECT_EQ(productName.ResultData().ValueStr(), "SIM Camera A");
    const auto tv = properties->GetPropertyAsync(camera, PropertyIdType::Settable::Tv(), harness.Bound());
    ASSERT_TRUE(tv.IsSuccess()) << tv.Message();
    // The raw code 0x70 and its text "125" must arrive together, along with both flags.
    EXPECT_EQ(tv.ResultData(), PropertyValue(PropertyValue::Fields{0x70, "125", true, true}));

    const auto listing = volumes.ListVolumesAsync(camera, harness.Bound());
    ASSERT_TRUE(listing.IsSuccess()) << listing.Message();
    ASSERT_EQ(listing.ResultData().size(), 1u);
    EXPECT_EQ(listing.ResultData()[0]->Name(), "SD1");
    const auto format = volumes.FormatVolumeAsync(listing.ResultData()[0], harness.Bound());
    EXPECT_TRUE(format.IsSuccess()) << format.Message();

    // No SDK object is alive when the SDK is terminated, and no contract was broken.
    harness.ExpectEverythingGivenBackAndStop();
    // The list and the flag are read after the stop, which must have cleared both.
    EXPECT_EQ(harness.store->GetCameraList(), nullptr);
    EXPECT_FALSE(harness.store->IsSdkInitialized());

    // Start and stop ran on the main-loop thread, the camera work on the executor thread.
    EXPECT_EQ(ThreadOf(callLog, "EdsInitializeSDK"), ThreadOf(callLog, "EdsTerminateSDK"));
    EXPECT_NE(ThreadOf(callLog, "EdsInitializeSDK"), ThreadOf(callLog, "EdsGetVolumeInfo"));
    EXPECT_EQ(ThreadOf(callLog, "EdsGetPropertyData"), ThreadOf(callLog, "EdsFormatVolume"));
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
