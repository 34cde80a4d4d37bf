/*
 * Runs volume listing and card formatting against a simulated camera and checks the result
 * messages, log lines, records stored on the camera and SDK objects still alive. A test describes
 * its cards and injected faults as JSON, passes that to the fixture's Start and then calls the
 * operation through the rig's queue. Start has to come first, because it fetches the camera and
 * records the object count that later checks build on. Two tests wrap the queue, one to make two
 * listings overlap, the other to clear the camera before a listing stores its result.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "camera/testing/StepHookQueue.hpp"
#include "edsdk/EDSDK.h"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Testing::SimCameraRig;
using Lumiq::Coord::CancellationToken;
using Lumiq::Log::LogLevel;
using State::CameraVolumeInfo;

// The 64-bit maximum. Converting it from KiB with a plain multiplication by 1024 would wrap to
// 0xFFFFFFFFFFFFFC00.
constexpr std::uint64_t kAllOnes = 0xFFFFFFFFFFFFFFFF;

// Both arguments are pasted in as raw JSON arrays without escaping. The body id has to match the
// one Start passes to the rig and the one in the expected messages.
std::string Scenario(const std::string& cards, const std::string& faults = "[]") {
    return R"({"cameras": [{"model": "A", "body_id": "SIM000000001", "cards": )" + cards +
           R"(}], "faults": )" + faults + "}";
}

// SD1 reports a capacity of 1 (KiB), CF2 all ones; the third slot is empty.
const std::string kTwoCardsAndAnEmptySlot =
    R"([{"label": "SD1", "storage_type": 2, "access": 2, "capacity_kib": 1, "free_kib": 1},
        {"label": "CF2", "storage_type": 1, "access": 2, "capacity_kib": "0xFFFFFFFFFFFFFFFF",
         "free_kib": "0xFFFFFFFFFFFFFFFF"},
        null])";

// Passes everything to the rig's queue, but holds each "ListVolumesAsync" step until `expected` of them
// have arrived, so that the listings' steps are both queued before either listing stores its result.
class ListingBarrierQueue final : public ICanonOperationQueue {
  public:
    // `expected` has to equal the number of listings that will run at the same time. With fewer
    // arrivals the barrier waits out its bound and fails the test.
    ListingBarrierQueue(std::shared_ptr<ICanonOperationQueue> inner, int expected)
        : inner_(std::move(inner)), expected_(expected) {}

    // The two public overloads forward without counting, so a step that comes in through them does
    // not meet the barrier.
    CanonOperationResult<> ExecuteOperationAsync(std::function<bool(CanonOperationContext<>&)> action,
                                                 const CancellationToken& token,
                                                 std::string_view name) override {
        return inner_->ExecuteOperationAsync(std::move(action), token, name);
    }
    CanonOperationResult<> ExecuteOperationAsync(std::function<bool(CanonOperationContext<>&)> action,
                                                 const ExecutionOptions& options,
                                                 const CancellationToken& token,
                                                 std::string_view name) override {
        return inner_->ExecuteOperationAsync(std::move(action), options, token, name);
    }

  protected:
    // The caller's context already exists here. The step is run on that one, and the context the
    // inner queue supplies is ignored, so that the result reaches the caller.
    bool ExecuteOperationInternalAsync(std::shared_ptr<CanonOperationContext<>> context,
                                       std::function<bool(CanonOperationContext<>&)> operation,
                                       const ExecutionOptions& options, const CancellationToken& token,
                                       std::string_view name) override {
        if (name == "ListVolumesAsync") {
            // The lock ends with this block, before the step goes to the inner queue. While
            // waiting, wait_for releases the mutex, which is what lets the second listing in to
            // count itself.
            std::unique_lock lock(mutex_);
            ++arrived_;
            changed_.notify_all();
            // The bound turns a listing that fails to arrive into a test failure instead of a
            // hang. EXPECT is needed because ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_TRUE(changed_.wait_for(lock, Lumiqhost::Canon::Testing::CameraSimHarness::kBound,
                                          [this] { return arrived_ >= expected_; }));
        }
        // The lambda copies the context pointer and the operation, so both live as long as the
        // queued step does.
        return inner_
            ->ExecuteOperationAsync(
                [context, operation](CanonOperationContext<>&) { return operation(*context); }, options,
                token, name)
            .IsSuccess();
    }

  private:
    const std::shared_ptr<ICanonOperationQueue> inner_;
    const int expected_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;  // guarded by mutex_
};

class CanonVolumeOperationSimTest : public ::testing::Test {
  protected:
    void Start(const std::string& scenario) {
        rig_.Start(scenario, {"SIM000000001"});
        camera_ = rig_.Camera();
        // Taken once the camera is there and before any listing, so a later difference from it
        // counts volume references.
        baseline_ = rig_.LiveObjects();
    }
    Results::VolumeListResult List() { return operation_.ListVolumesAsync(camera_, rig_.Token()); }
    // Filtered by source context and level, so that exact comparisons are not disturbed by what
    // other components log.
    std::vector<std::string> Logged(LogLevel level) {
        return rig_.Messages(CanonVolumeOperation::kSourceContext, level);
    }
    // `total` counts slots, including empty ones; `accessible` counts the records handed back in
    // the result. Needs camera_, so it can be called after Start only.
    std::string Information(int total, int accessible) const {
        return "ServiceId: " + std::to_string(camera_->ServiceId()) + " CameraId: 0 VolumeList() OK. Found " +
               std::to_string(total) + " volume(s), " + std::to_string(accessible) + " accessible.";
    }

    // Must stay the first member: operation_ is built from its queue and services, and members are
    // destroyed in reverse order, so the rig outlives the operation and the camera pointer.
    SimCameraRig rig_;
    CanonVolumeOperation operation_{rig_.harness.queue, rig_.harness.services, rig_.Loggers()};
    std::shared_ptr<State::CameraListItem> camera_;
    std::int32_t baseline_ = 0;
};

TEST_F(CanonVolumeOperationSimTest, ListsEverySlotAndReturnsTheAccessibleCards) {
    Start(Scenario(kTwoCardsAndAnEmptySlot));
    const auto result = List();
    ASSERT_TRUE(result.IsSuccess()) << result.Message();
    EXPECT_EQ(result.EdsError(), 0u);
    // The steps are appended without a separator, so an "OK" runs straight into the next call's
    // name. The comparison is exact, blanks included.
    EXPECT_EQ(result.Message(),
              "ListVolumesAsync[SIM000000001]) EdsGetChildCount Found 3 volume(s). OK"
              "EdsGetChildAtIndex[0] OKEdsGetVolumeInfo[0] OKEdsGetChildAtIndex[1] OKEdsGetVolumeInfo[1] OK"
              "EdsGetChildAtIndex[2] OKEdsGetVolumeInfo[2] OK");
    EXPECT_EQ(Logged(LogLevel::Information), std::vector<std::string>{Information(3, 2)});

    const auto volumes = camera_->Volumes();
    ASSERT_EQ(volumes.size(), 3u);
    ASSERT_EQ(result.ResultData().size(), 2u);
    // Compares pointers: the result shares its records with the camera's list and does not hold
    // copies.
    EXPECT_EQ(result.ResultData()[0], volumes[0]);
    EXPECT_EQ(result.ResultData()[1], volumes[1]);
    EXPECT_EQ(volumes[0]->Name(), "SD1");
    // 1 KiB from the scenario becomes 1 * 1024 = 1024 bytes.
    EXPECT_EQ(volumes[0]->Size(), 1024u);
    EXPECT_EQ(volumes[0]->FreeSpace(), 1024u);
    EXPECT_EQ(volumes[0]->StorageType(), 2u);
    EXPECT_EQ(volumes[0]->Access(), 2u);
    // All ones stays all ones instead of wrapping.
    EXPECT_EQ(volumes[1]->Size(), kAllOnes);
    EXPECT_EQ(volumes[1]->FreeSpace(), kAllOnes);
    // The empty slot still gets a record. Its storage type 0 and error access are what keep it out
    // of the result.
    EXPECT_EQ(volumes[2]->StorageType(), 0u);
    EXPECT_EQ(volumes[2]->Access(), kEdsAccess_Error);
    EXPECT_EQ(volumes[2]->Camera(), camera_);
    // Three references are held: two cards and the empty slot's volume.
    EXPECT_EQ(rig_.LiveObjects(), baseline_ + 3);
}

// Each card breaks one of the two conditions, the first by its access and the second by its
// storage type, so either one alone has to be enough to keep a card out of the result.
TEST_F(CanonVolumeOperationSimTest, StorageTypeNoneOrAccessErrorIsKeptButNotAccessible) {
    Start(Scenario(R"([{"label": "RO", "storage_type": 2, "access": "0xFFFFFFFF"},
                       {"label": "NONE", "storage_type": 0, "access": 2}])"));
    const auto result = List();
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_TRUE(result.ResultData().empty());
    EXPECT_EQ(camera_->Volumes().size(), 2u);
    EXPECT_EQ(Logged(LogLevel::Information), std::vector<std::string>{Information(2, 0)});
}

// An empty array means no slots at all, unlike a null entry, which is a slot without a card. A
// count of 0 is a success, and the message ends after the count.
TEST_F(CanonVolumeOperationSimTest, CameraWithoutCardListsNothing) {
    Start(Scenario("[]"));
    const auto result = List();
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(), "ListVolumesAsync[SIM000000001]) EdsGetChildCount Found 0 volume(s). OK");
    EXPECT_TRUE(result.ResultData().empty());
    EXPECT_TRUE(camera_->Volumes().empty());
    EXPECT_EQ(Logged(LogLevel::Information), std::vector<std::string>{Information(0, 0)});
}

TEST_F(CanonVolumeOperationSimTest, FailedVolumeInfoGivesBackEveryVolumeOfBothListings) {
    // The fifth call is the second volume of the second listing.
    Start(Scenario(kTwoCardsAndAnEmptySlot,
                   R"([{"fn": "EdsGetVolumeInfo", "calls": [5], "error": "EDS_ERR_DEVICE_NOT_FOUND"}])"));
    // Has to succeed first: it uses volume information calls 1 to 3 and leaves three volumes on
    // the camera, which the failing listing then has to release.
    ASSERT_TRUE(List().IsSuccess());
    const auto result = List();
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_FALSE(result.HasResultData());
    EXPECT_EQ(result.EdsError(), EDS_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(
        result.Message(),
        "ListVolumesAsync[SIM000000001]) EdsGetChildCount Found 3 volume(s). OK"
        "EdsGetChildAtIndex[0] OKEdsGetVolumeInfo[0] OKEdsGetChildAtIndex[1] OKEdsGetVolumeInfo[1] Error: "
        "EDS_ERR_DEVICE_NOT_FOUND");
    EXPECT_EQ(Logged(LogLevel::Error),
              std::vector<std::string>{"Error EdsGetVolumeInfo(1) err: EDS_ERR_DEVICE_NOT_FOUND"});
    // The failure also empties the list the first listing had stored, so the camera does not keep
    // showing outdated cards.
    EXPECT_TRUE(camera_->Volumes().empty());
    // Back at the baseline: the three volumes of the first listing and the two the second had
    // fetched before its error are all released.
    EXPECT_EQ(rig_.LiveObjects(), baseline_);
}

// The fault strikes before any volume is fetched, so the message stops at the first step and there
// is nothing to release.
TEST_F(CanonVolumeOperationSimTest, FailedChildCountLeavesNoVolumes) {
    Start(Scenario(kTwoCardsAndAnEmptySlot,
                   R"([{"fn": "EdsGetChildCount", "camera": 0, "error": "EDS_ERR_DEVICE_BUSY"}])"));
    const auto result = List();
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_EQ(result.Message(),
              "ListVolumesAsync[SIM000000001]) EdsGetChildCount Error: EDS_ERR_DEVICE_BUSY");
    EXPECT_EQ(Logged(LogLevel::Error),
              std::vector<std::string>{"Error EdsGetChildCount() err: EDS_ERR_DEVICE_BUSY"});
    EXPECT_TRUE(camera_->Volumes().empty());
    EXPECT_EQ(rig_.LiveObjects(), baseline_);
}

TEST_F(CanonVolumeOperationSimTest, OverlappingListingsKeepOneListAndGiveTheOtherBack) {
    Start(Scenario(kTwoCardsAndAnEmptySlot));
    auto barrier = std::make_shared<ListingBarrierQueue>(rig_.harness.queue, 2);
    CanonVolumeOperation overlapping(barrier, rig_.harness.services, rig_.Loggers());
    // Written by the other thread and read after join(), which orders the two accesses without a
    // lock.
    bool otherSucceeded = false;
    std::thread other(
        [&] { otherSucceeded = overlapping.ListVolumesAsync(camera_, rig_.Token()).IsSuccess(); });
    EXPECT_TRUE(overlapping.ListVolumesAsync(camera_, rig_.Token()).IsSuccess());
    other.join();
    EXPECT_TRUE(otherSucceeded);

    const auto volumes = camera_->Volumes();
    EXPECT_EQ(volumes.size(), 3u);
    // The two listings fetch 3 + 3 = 6 references. Three remain, so the list that was not kept has
    // been released.
    EXPECT_EQ(rig_.LiveObjects(), baseline_ + 3);
    // Exchanging with an empty list takes the records off the camera; clearing them then drops the
    // last three references.
    for (const auto& volume : camera_->ExchangeVolumes({})) {
        volume->ClearAsync(rig_.Token());
    }
    EXPECT_EQ(rig_.LiveObjects(), baseline_);
}

TEST_F(CanonVolumeOperationSimTest, ListingWhoseCallerStoppedWaitingGivesItsVolumesBack) {
    // The volume information takes a while, so the caller gives up while the step runs.
    Start(Scenario(R"([{"label": "SD1"}])", R"([{"fn": "EdsGetVolumeInfo", "delay_ms": 1000}])"));
    Lumiq::Coord::CancellationTokenSource caller;
    bool cancelled = false;
    // The listing gets its own token source, so cancelling it leaves the rig's token alone. The
    // exception has to be caught inside the thread, as one that escaped would terminate the
    // process.
    std::thread listing([&] {
        try {
            operation_.ListVolumesAsync(camera_, caller.Token());
        } catch (const Lumiq::Coord::OperationCanceledException&) {
            cancelled = true;
        }
    });
    // Cancelling before the step executes would test a queued step instead of a running one.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([this] {
        const auto current = rig_.harness.tracker->CurrentOperation();
        return current != nullptr && current->OperationName == "ListVolumesAsync" &&
               current->Phase == CanonOperationPhase::Executing;
    }));
    caller.Cancel();
    listing.join();
    EXPECT_TRUE(cancelled);
    // Polled, because the step goes on running after its caller has left and releases its volume
    // later.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([this] { return rig_.LiveObjects() == baseline_; }));
    EXPECT_TRUE(camera_->Volumes().empty());
}

TEST_F(CanonVolumeOperationSimTest, ListingThatEndsAfterTheCameraWasClearedGivesItsVolumesBack) {
    // An unplug or a shutdown clears the camera between the listing's SDK step and the storing of its
    // result.
    Start(Scenario(kTwoCardsAndAnEmptySlot));
    // The hook runs after the first listing step, when the volumes are fetched but not yet stored
    // on the camera.
    auto queue = std::make_shared<Lumiqhost::Canon::Testing::StepHookQueue>(
        rig_.harness.queue, "ListVolumesAsync", 1, [this] { camera_->ClearAsync(rig_.Token()); },
        Lumiqhost::Canon::Testing::StepHookQueue::At::AfterRun);
    CanonVolumeOperation listing(queue, rig_.harness.services, rig_.Loggers());
    const std::int32_t withCamera = rig_.LiveObjects();

    const auto result = listing.ListVolumesAsync(camera_, rig_.Token());

    ASSERT_TRUE(queue->HookRan());
    ASSERT_TRUE(camera_->Invalidated());
    EXPECT_TRUE(camera_->Volumes().empty());
    // Success is not checked here. Records may still be handed back, but they must no longer hold
    // an SDK reference.
    for (const auto& volume : result.ResultData()) {
        EXPECT_EQ(volume->VolumeRef(), nullptr) << volume->Name().value_or("");
    }
    EXPECT_EQ(rig_.LiveObjects(), withCamera - 1);  // the camera's reference, and no volume
}

TEST_F(CanonVolumeOperationSimTest, FormatEmptiesTheCard) {
    Start(Scenario(R"([{"label": "SD1", "capacity_kib": 4, "free_kib": 1}])"));
    const auto volume = List().ResultData().at(0);
    // Shows that the card was partly full, 1 KiB free of 4, so that the free space after
    // formatting means something.
    ASSERT_EQ(volume->FreeSpace(), 1024u);
    const auto result = operation_.FormatVolumeAsync(volume, rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(), "FormatVolumeAsync[SIM000000001, SD1] EdsFormatVolume OK");
    // The listing above has already logged an information line, so the format line is the last
    // one, not the sole one.
    EXPECT_EQ(Logged(LogLevel::Information).back(),
              "ServiceId: " + std::to_string(camera_->ServiceId()) + " CameraId: 0 FormatVolume(SD1) OK.");
    // Listed again to get fresh values from the camera: 4 KiB, or 4096 bytes, are now both size
    // and free space.
    const auto relisted = List().ResultData().at(0);
    EXPECT_EQ(relisted->Size(), 4096u);
    EXPECT_EQ(relisted->FreeSpace(), 4096u);
}

// The injected error has to come through unchanged in the code, the message and the log.
TEST_F(CanonVolumeOperationSimTest, FormatFailureIsTheSdksAnswer) {
    Start(
        Scenario(R"([{"label": "SD1"}])", R"([{"fn": "EdsFormatVolume", "error": "EDS_ERR_DEVICE_BUSY"}])"));
    const auto volume = List().ResultData().at(0);
    const auto failed = operation_.FormatVolumeAsync(volume, rig_.Token());
    EXPECT_FALSE(failed.IsSuccess());
    EXPECT_EQ(failed.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(failed.Message(),
              "FormatVolumeAsync[SIM000000001, SD1] EdsFormatVolume Error: EDS_ERR_DEVICE_BUSY");
    EXPECT_EQ(Logged(LogLevel::Error),
              std::vector<std::string>{"Error EdsFormatVolume() err: EDS_ERR_DEVICE_BUSY"});
}

TEST_F(CanonVolumeOperationSimTest, FormattingAVolumeThatWasGivenBackIsLeftToTheSdk) {
    Start(Scenario(R"([{"label": "SD1"}])"));
    const auto volume = List().ResultData().at(0);
    ASSERT_TRUE(List().IsSuccess());  // gives the first record's reference back
    // The old record still knows its label, which shows up in the message, but its reference is
    // gone. The operation makes the call anyway and reports the SDK's invalid handle error.
    const auto failed = operation_.FormatVolumeAsync(volume, rig_.Token());
    EXPECT_FALSE(failed.IsSuccess());
    EXPECT_EQ(failed.Message(),
              "FormatVolumeAsync[SIM000000001, SD1] EdsFormatVolume Error: EDS_ERR_INVALID_HANDLE");
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
