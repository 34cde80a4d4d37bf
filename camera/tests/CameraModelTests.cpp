/*
 * Checks how the camera model hands out ids, is looked up and gives its references back, using
 * fake services instead of the SDK. The fixture builds lists and volumes over invented references;
 * the fake lifecycle, session and journal record what a clear does with them, and the tests
 * compare that record, the objects' own state and the captured log. Hooks on the fakes (onClose,
 * onRelease) let a test throw, wait or change the store in the middle of a clear. Service ids come
 * from a process-wide sequence, so tests compare them with each other or with a time set ahead of
 * it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/Canon/State/CanonStateStoreExtensions.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/common/Camera.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/tests/SdkTestSupport.hpp"

namespace Lumiqhost::Canon::State {
namespace {

using Canon::Testing::FakeCameraModel;
using Canon::Testing::FakeRef;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using State = CameraListItem::CameraStateType;

std::int64_t NowUnixMs() {
    return CameraModelServices::SystemUnixTimeMilliseconds();
}

class CameraModelTest : public ::testing::Test {
  protected:
    // A list of `count` cameras (references 0x100 + i, body ids "BODY<i>") over list reference 0x10.
    std::shared_ptr<CameraList> MakeList(int count, std::uintptr_t listRef = 0x10) {
        auto list = std::make_shared<CameraList>(FakeRef(listRef), model.services);
        for (int i = 0; i < count; ++i) {
            // The camera reference is derived from the list's: list 0x10 gives 0x100 and 0x101,
            // list 0x20 gives 0x200 and 0x201. Two lists in one test therefore don't collide, as
            // long as each has at most 16 cameras.
            list->AddCamera(FakeRef(listRef * 0x10 + static_cast<std::uintptr_t>(i)))
                ->SetCameraBodyIdentification("BODY" + std::to_string(i));
        }
        return list;
    }

    // Adds a volume that holds its own reference and points back to `item`. The name ends up in
    // the release label after the camera's body id, as in "BODY0#SD1".
    std::shared_ptr<CameraVolumeInfo> AddVolume(const std::shared_ptr<CameraListItem>& item,
                                                std::uintptr_t ref, std::string name) {
        auto volume = std::make_shared<CameraVolumeInfo>(
            FakeRef(ref), CameraVolumeInfo::Fields{.Name = std::move(name)}, item, model.services);
        // Works on a copy and swaps the whole vector in, so the item never shows a half-changed
        // list. Read and swap are two steps: a concurrent change between them would be lost, so
        // call this before starting other threads.
        auto volumes = item->Volumes();
        volumes.push_back(volume);
        item->ExchangeVolumes(std::move(volumes));
        return volume;
    }

    FakeCameraModel model;
    // Starts as running, so clears make their release calls. Stores are built with this same
    // object, which lets a test mark the SDK stopped after the store exists.
    std::shared_ptr<EdsdkRunState> sdkRunning = [] {
        auto runState = std::make_shared<EdsdkRunState>();
        runState->MarkSdkRunning();
        return runState;
    }();
};

TEST_F(CameraModelTest, AListIsStampedWithItsCreationTimeAndNumbersItsCamerasInOrder) {
    // A creation time later than every id issued so far in this process.
    const std::int64_t created = CameraList::IssueServiceId(NowUnixMs()) + 24 * 3600 * 1000;
    // The added 24 * 3600 * 1000 ms is one day. Without a time ahead of the sequence, the list
    // would get a bumped id instead of the clock's reading, and the equality checks on `created`
    // would depend on which tests ran before.
    model.clock = [created] { return created; };
    const auto list = MakeList(3);

    EXPECT_EQ(list->ServiceId(), created);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*list)[static_cast<std::size_t>(i)]->CameraId(), i);
        EXPECT_EQ((*list)[static_cast<std::size_t>(i)]->ServiceId(), created);
        EXPECT_EQ((*list)[static_cast<std::size_t>(i)]->CameraState(), State::Empty);
    }
    EXPECT_EQ(CameraListItemExtensions::GetId(*(*list)[1]),
              "CameraId: 1 ServiceId: " + std::to_string(created));
}

struct ClockCase {
    std::string name;
    std::vector<std::int64_t> readings;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of ClockCase; it shows
// a failing case by name instead of as raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceIdTest : public CameraModelTest, public ::testing::WithParamInterface<ClockCase> {};

// Ids must rise even when the clock stands still or runs back. With SteppingBack, the second list
// reads 8000 after 9000 and must still get an id above the first one's. The first id isn't
// compared with its reading, since earlier tests may have pushed the sequence far beyond it.
TEST_P(ServiceIdTest, StrictlyIncreasesWhateverTheClockSays) {
    std::vector<std::int64_t> readings = GetParam().readings;
    std::size_t next = 0;
    // Hands out one reading per clock call with no bounds check. The test relies on each list
    // reading the clock once: a second read would put `next` out of step with `i` and finally run
    // past the end of the vector.
    model.clock = [&] { return readings[next++]; };
    std::int64_t previous = MakeList(0)->ServiceId();
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const std::int64_t id = MakeList(0)->ServiceId();
        EXPECT_GT(id, previous);
        EXPECT_GE(id, readings[i]);
        previous = id;
    }
}

// The case name becomes part of the test's name, so it must be unique here and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Clocks, ServiceIdTest,
                         ::testing::Values(ClockCase{"Fixed", {5000, 5000, 5000, 5000}},
                                           ClockCase{"SteppingBack", {9000, 8000, 7000, 6000}}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

TEST_F(CameraModelTest, LookupsMatchCameraIdAndServiceIdAndFindInvalidatedCameras) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    std::shared_ptr<CameraListItem> found;
    // The store holds no list yet, so both lookups must answer false rather than fail on the
    // missing list.
    const LumiqServerApi::Common::Camera first({.CameraId = 1, .Invalidated = false, .ServiceId = 1});
    EXPECT_FALSE(CanonStateStoreExtensions::TryFindCamera(store, first, found));
    EXPECT_FALSE(CanonStateStoreExtensions::TryGetCameraByIndex(store, 1, found));

    // Both lists have a camera with id 1, so only the service id tells them apart. That is what
    // keeps a client's handle from before a rescan from reaching a different camera; the lookup by
    // index has no such check and takes whatever list is stored.
    const auto older = MakeList(2, 0x10);
    const auto current = MakeList(2, 0x20);
    store.SetCameraList(current);
    const LumiqServerApi::Common::Camera ofOlder(
        {.CameraId = 1, .Invalidated = false, .ServiceId = older->ServiceId()});
    const LumiqServerApi::Common::Camera ofCurrent(
        {.CameraId = 1, .Invalidated = false, .ServiceId = current->ServiceId()});

    EXPECT_FALSE(CanonStateStoreExtensions::TryFindCamera(store, ofOlder, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(CanonStateStoreExtensions::TryGetCameraByIndex(store, 1, found));
    EXPECT_EQ(found, (*current)[1]);

    // Clearing the list directly leaves it in the store. A lookup still succeeds then, so finding
    // a camera doesn't mean it is usable: callers have to look at Invalidated themselves.
    current->ClearAsync(Lumiq::Coord::CancellationToken::None());
    EXPECT_TRUE(CanonStateStoreExtensions::TryFindCamera(store, ofCurrent, found));
    EXPECT_EQ(found, (*current)[1]);
    EXPECT_TRUE(found->Invalidated());
}

// MakeList sets only the body id, so port and description were never given and must come out as
// empty strings.
TEST_F(CameraModelTest, CameraInfoShowsAbsentTextsAsEmpty) {
    const auto list = MakeList(1);
    const auto info = CameraListItemExtensions::ToReadonlyCameraInfo(*(*list)[0]);
    EXPECT_EQ(info.CameraPort(), "");
    EXPECT_EQ(info.CameraDescription(), "");
    EXPECT_EQ(info.CameraBodyIdentification(), "BODY0");
    EXPECT_EQ(info.CameraState(), State::Empty);
    ASSERT_NE(info.Camera(), nullptr);
    EXPECT_EQ(info.Camera()->ServiceId(), list->ServiceId());
}

// The two refusals differ in type and text. std::invalid_argument derives from std::logic_error,
// so the second catch would also take the zero-reference error; comparing the message is what
// tells them apart.
TEST_F(CameraModelTest, AddCameraRefusesAZeroReferenceAndAClearedList) {
    const auto list = MakeList(0);
    try {
        list->AddCamera(nullptr);
        ADD_FAILURE() << "a zero reference was taken";
    } catch (const std::invalid_argument& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "Camera reference cannot be zero. (Parameter 'cameraReference')");
    }
    list->ClearAsync(Lumiq::Coord::CancellationToken::None());
    try {
        list->AddCamera(FakeRef(0x99));
        ADD_FAILURE() << "a cleared list took a camera";
    } catch (const std::logic_error& refused) {
        EXPECT_EQ(std::string(refused.what()), "CameraList is invalidated and cannot be modified.");
    }
}

// One camera state before the clear, with the exact journal it must produce, in order, and the
// debug line that goes with it.
struct ClearCase {
    std::string name;
    State state;
    std::vector<std::string> journal;
    std::string debugLine;  // "" when none
};

void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraClearTest : public CameraModelTest, public ::testing::WithParamInterface<ClearCase> {};

// The order matters: a volume goes back before the session closes, and the camera's reference
// last, as the close still needs it. The cleared volume stays in the camera's list with a null
// reference, so code walking Volumes() afterwards must expect nulls.
TEST_P(CameraClearTest, GivesVolumesBackThenClosesAsTheStateAsksThenReleasesTheCamera) {
    const ClearCase& c = GetParam();
    const auto list = MakeList(1);
    const auto camera = (*list)[0];
    const auto volume = AddVolume(camera, 0x500, "SD1");
    camera->SetCameraState(c.state);

    camera->ClearAsync(Lumiq::Coord::CancellationToken::None());

    EXPECT_EQ(model.journal->Entries(), c.journal);
    EXPECT_TRUE(camera->Invalidated());
    EXPECT_EQ(camera->CameraReference(), nullptr);
    EXPECT_EQ(volume->VolumeRef(), nullptr);
    EXPECT_EQ(camera->Volumes().size(), 1U);
    EXPECT_EQ(model.log.CountOf(c.debugLine), c.debugLine.empty() ? 0U : 1U);
}

const std::string kVolumeRelease = "release CameraVolumeInfo.VolumeRef (BODY0#SD1)";
const std::string kCameraRelease = "release CameraListItem.CameraReference (BODY0)";

// Only the middle step depends on the state: Opened closes the session, Detected opens and closes
// it once, and Closed and Empty make no session call. The releases around it are the same in all
// four cases.
INSTANTIATE_TEST_SUITE_P(
    States, CameraClearTest,
    ::testing::Values(ClearCase{"Opened",
                                State::Opened,
                                {kVolumeRelease, "close 0", kCameraRelease},
                                "Clear resources but camera is still open -> closing it"},
                      ClearCase{
                          "Detected",
                          State::Detected,
                          {kVolumeRelease, "open+close 0", kCameraRelease},
                          "Camera was detected but never opened -> open+close session for clean USB release"},
                      ClearCase{"Closed", State::Closed, {kVolumeRelease, kCameraRelease}, ""},
                      ClearCase{"Empty", State::Empty, {kVolumeRelease, kCameraRelease}, ""}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// The journal after two clears must equal that of one: cameras in index order, then the list
// itself. A second release of the same reference would show up as an extra entry. The cameras are
// Empty, so no close appears.
TEST_F(CameraModelTest, ClearingAListTwiceReleasesEachReferenceOnce) {
    const auto list = MakeList(2);
    list->ClearAsync(Lumiq::Coord::CancellationToken::None());
    list->ClearAsync(Lumiq::Coord::CancellationToken::None());

    EXPECT_EQ(model.journal->Entries(),
              (std::vector<std::string>{"release CameraListItem.CameraReference (BODY0)",
                                        "release CameraListItem.CameraReference (BODY1)",
                                        "release CameraList._cameraListPtr"}));
    EXPECT_TRUE(list->Invalidated());
    EXPECT_EQ(list->CameraListReference(), nullptr);
}

// Opened would normally lead to a "close 0" entry. With a null reference there is nothing to close
// or release, so the journal must stay empty while the item is still marked invalidated.
TEST_F(CameraModelTest, ClearingAnItemWithoutReferenceOnlyMarksIt) {
    CameraListItem item(0, 1, nullptr, model.services);
    item.SetCameraState(State::Opened);
    item.ClearAsync(Lumiq::Coord::CancellationToken::None());
    EXPECT_TRUE(item.Invalidated());
    EXPECT_TRUE(model.journal->Entries().empty());
}

// A close that returns a failed result doesn't stop the clear: it becomes a warning, and the
// release follows as usual. A close that throws is different, as the next test shows.
TEST_F(CameraModelTest, AFailedCloseIsLoggedAndTheCameraIsStillReleased) {
    const auto list = MakeList(1);
    (*list)[0]->SetCameraState(State::Opened);
    model.session->closeResult =
        CanonOperationResult<>(false, "EdsCloseSession Error: EDS_ERR_DEVICE_BUSY", EDS_ERR_DEVICE_BUSY);

    (*list)[0]->ClearAsync(Lumiq::Coord::CancellationToken::None());

    const std::vector<CapturedLine> lines = model.log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        CapturedLine{LogLevel::Warning,
                                     "Close camera failed during clear resources: EdsCloseSession Error: "
                                     "EDS_ERR_DEVICE_BUSY",
                                     false}),
              lines.end());
    EXPECT_EQ(model.journal->Entries(), (std::vector<std::string>{"close 0", kCameraRelease}));
    EXPECT_TRUE((*list)[0]->Invalidated());
}

// A cancellation thrown by the close passes out through the camera's clear and the list's. As the
// close comes before the camera's release, nothing has been given back yet, so both objects must
// stay valid and keep their references; invalidating them here would lose track of references
// still held.
TEST_F(CameraModelTest, ACancelledCloseLeavesTheItemValidWithItsReference) {
    const auto list = MakeList(1);
    const auto camera = (*list)[0];
    camera->SetCameraState(State::Opened);
    Lumiq::Coord::CancellationTokenSource cancelled;
    cancelled.Cancel();
    model.session->onClose = [token = cancelled.Token()] {
        throw Lumiq::Coord::OperationCanceledException(token);
    };

    EXPECT_THROW(list->ClearAsync(cancelled.Token()), Lumiq::Coord::OperationCanceledException);

    EXPECT_FALSE(camera->Invalidated());
    EXPECT_EQ(camera->CameraReference(), FakeRef(0x100));
    EXPECT_FALSE(list->Invalidated());
    EXPECT_EQ(list->CameraListReference(), FakeRef(0x10));
    EXPECT_TRUE(model.lifecycle->Released().empty());
}

// Unlike a cancelled close, a release that throws doesn't leave the clear. The hook fails just for
// the camera (0x100): its reference is nulled and an error logged, and the list's own reference
// (0x10) is still released after it.
TEST_F(CameraModelTest, AReleaseThatCannotRunIsLoggedTheReferenceGivenUpAndTheClearGoesOn) {
    const auto list = MakeList(1);
    model.lifecycle->onRelease = [](EDSDKLib::EdsRef reference,
                                    const Lumiq::Coord::CancellationToken& token) {
        if (reference == FakeRef(0x100)) {
            throw Lumiq::Coord::OperationCanceledException(token);
        }
    };

    list->ClearAsync(Lumiq::Coord::CancellationToken::None());

    EXPECT_EQ((*list)[0]->CameraReference(), nullptr);
    EXPECT_TRUE((*list)[0]->Invalidated());
    EXPECT_TRUE(list->Invalidated());
    EXPECT_EQ(model.lifecycle->Released(), (std::vector<EDSDKLib::EdsRef>{FakeRef(0x10)}));
    const std::vector<CapturedLine> lines = model.log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        CapturedLine{
                            LogLevel::Error,
                            "Release of CameraListItem.CameraReference (BODY0) did not run; the reference is "
                            "given up.",
                            true}),
              lines.end());
}

TEST_F(CameraModelTest, TheReleaseRunsWithItsOwnBoundedTokenEvenWhenTheCallerGaveUp) {
    const auto list = MakeList(1);
    std::vector<bool> boundedTokens;
    model.lifecycle->onRelease = [&](EDSDKLib::EdsRef, const Lumiq::Coord::CancellationToken& token) {
        // A token that can be cancelled but isn't yet can be neither None nor the caller's, which
        // is cancelled before the clear starts. So each release must have been given a token of
        // its own.
        boundedTokens.push_back(token.CanBeCanceled() && !token.IsCancellationRequested());
    };
    Lumiq::Coord::CancellationTokenSource cancelled;
    cancelled.Cancel();

    // The cameras are Empty, so no close sees the cancelled token. Two releases follow, the
    // camera's and the list's, which accounts for the two entries expected below.
    list->ClearAsync(cancelled.Token());

    EXPECT_EQ(boundedTokens, (std::vector<bool>{true, true}));
}

// Closing may happen twice when two clears race, but each reference must be given back once, since
// a second release would drop a count the model doesn't own.
TEST_F(CameraModelTest, TwoThreadsClearingOneListReleaseEachReferenceOnce) {
    const auto list = MakeList(2);
    AddVolume((*list)[0], 0x500, "SD1");
    (*list)[0]->SetCameraState(State::Opened);
    std::atomic<int> closes{0};
    // Both clears reach the close of the opened camera before either goes on.
    model.session->onClose = [&] {
        ++closes;
        // Holds each thread inside the close until the other has arrived, so both have already
        // decided to close and then compete for the same release. Without the wait, one clear
        // could finish first and the race would go untested.
        Lumiq::Testing::WaitUntil([&] { return closes.load() >= 2; });
    };

    std::thread other([&] { list->ClearAsync(Lumiq::Coord::CancellationToken::None()); });
    list->ClearAsync(Lumiq::Coord::CancellationToken::None());
    other.join();

    std::vector<EDSDKLib::EdsRef> released = model.lifecycle->Released();
    // Which thread releases what, and when, isn't fixed, so the references are sorted before
    // comparing. Each of the four, for list, two cameras and volume, must appear exactly once.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released,
              (std::vector<EDSDKLib::EdsRef>{FakeRef(0x10), FakeRef(0x100), FakeRef(0x101), FakeRef(0x500)}));
    EXPECT_EQ(closes.load(), 2);
    EXPECT_TRUE(list->Invalidated());
}

// For 0x700 the count goes 1, 2, 1, 0, and the third untrack must leave it there rather than at
// -1. For 0x500 the volume's own hold and the one event hold add up to 2 in the held references,
// while the event counts show just 1.
TEST_F(CameraModelTest, EventCountsNeverDropBelowZeroAndAddToTheModelsOwnHolds) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    const auto list = MakeList(1);
    AddVolume((*list)[0], 0x500, "SD1");
    store.SetCameraList(list);
    store.TrackEventObjectRef(FakeRef(0x700));
    store.TrackEventObjectRef(FakeRef(0x700));
    store.UntrackEventObjectRef(FakeRef(0x700));
    store.UntrackEventObjectRef(FakeRef(0x700));
    store.UntrackEventObjectRef(FakeRef(0x700));
    store.TrackEventObjectRef(FakeRef(0x500));

    EXPECT_EQ(store.EventObjectRefCounts(), (ReferenceCounts{{FakeRef(0x500), 1}}))
        << "a reference given back as often as it was handed over leaves no entry";
    const ReferenceCounts held = store.GetHeldReferences();
    EXPECT_EQ(held, (ReferenceCounts{{FakeRef(0x10), 1}, {FakeRef(0x100), 1}, {FakeRef(0x500), 2}}));
}

// The message list is compared whole, so with no list stored terminating must log this one line
// and nothing about a release.
TEST_F(CameraModelTest, TerminateWithoutListOnlyLogsAndClearsTheFlag) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    store.SetSdkInitialized(true);
    store.TerminateAsync(Lumiq::Coord::CancellationToken::None());
    EXPECT_FALSE(store.IsSdkInitialized());
    EXPECT_EQ(model.log.Messages(), (std::vector<std::string>{"Terminating CanonStateStore"}));
}

// The exception from the close reaches the caller, yet the initialized flag is cleared on the way
// out. The list stays stored, so its references can still be found after the failed terminate.
TEST_F(CameraModelTest, TerminateClearsTheFlagAlsoWhenTheReleaseFails) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    const auto list = MakeList(1);
    (*list)[0]->SetCameraState(State::Opened);
    store.SetCameraList(list);
    store.SetSdkInitialized(true);
    model.session->onClose = [] { throw std::runtime_error("session gone"); };

    EXPECT_THROW(store.TerminateAsync(Lumiq::Coord::CancellationToken::None()), std::runtime_error);

    EXPECT_FALSE(store.IsSdkInitialized());
    EXPECT_EQ(store.GetCameraList(), list);
    EXPECT_EQ(model.log.CountOf("Terminating CanonStateStore"), 1U);
}

TEST_F(CameraModelTest, WithTheSdkStoppedTheStoreDropsEveryReferenceWithoutAnSdkCall) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    const auto list = MakeList(2);
    AddVolume((*list)[0], 0x500, "SD1");
    (*list)[0]->SetCameraState(State::Opened);
    store.SetCameraList(list);
    store.SetSdkInitialized(true);
    std::atomic<int> sessionCalls{0};
    model.session->onClose = [&] { ++sessionCalls; };
    // Must come before the terminate: with the SDK still running, the opened camera would be
    // closed and all references released. The store sees the change because it shares this run
    // state.
    sdkRunning->MarkSdkStopped();

    store.TerminateAsync(Lumiq::Coord::CancellationToken::None());

    EXPECT_TRUE(model.lifecycle->Released().empty());
    EXPECT_EQ(sessionCalls.load(), 0);
    EXPECT_EQ(store.GetCameraList(), nullptr);
    EXPECT_FALSE(store.IsSdkInitialized());
    EXPECT_TRUE(list->Invalidated());
    // Checks that the references were really dropped and not just left unreleased: the list, its
    // cameras and the volume must report no holds any more.
    ReferenceCounts held;
    list->CollectHeldReferences(held);
    EXPECT_TRUE(held.empty());
    for (const auto& camera : *list->Items()) {
        EXPECT_TRUE(camera->Invalidated());
    }
}

TEST_F(CameraModelTest, ReleaseResourcesKeepsAListStoredWhileItCleared) {
    CanonStateStore store(model.log.Factory(), sdkRunning);
    const auto old = MakeList(1, 0x10);
    const auto replacement = MakeList(1, 0x20);
    (*old)[0]->SetCameraState(State::Opened);
    store.SetCameraList(old);
    // Stores a new list from inside the old one's close, as a rescan might in the middle of a
    // release. The store may then drop only the list it cleared; emptying its slot without
    // comparing would lose the replacement and the references it holds.
    model.session->onClose = [&] { store.SetCameraList(replacement); };

    store.ReleaseResourcesAsync(Lumiq::Coord::CancellationToken::None());

    EXPECT_TRUE(old->Invalidated());
    EXPECT_EQ(store.GetCameraList(), replacement);
    EXPECT_EQ(model.log.CountOf("Releasing resources of CanonStateStore"), 1U);
}

}  // namespace
}  // namespace Lumiqhost::Canon::State
