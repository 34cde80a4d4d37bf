/*
 * Drives the callback functions that `CanonEventHandlers` hands out the way the SDK would, then
 * checks what lands in the queue. A test registers a context, passes its value back as the opaque
 * pointer, calls the function and reads the pending event. The registry and the queue are the real
 * ones, while the store and the camera services are fakes. The registry is reached through
 * `Instance()` and outlives a test, so each value allocated here is noted in the fixture and freed
 * when the fixture goes. Processing the posted events is a separate step that does not happen
 * here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "camera/Canon/CanonEventHandlers.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/Pending/CanonDownloadProgressPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/Events/Pending/CanonPropertyPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonStatePendingEvent.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/Values/Event/EdsObjectEventHelper.hpp"
#include "camera/Canon/Values/Event/EdsPropertyEventHelper.hpp"
#include "camera/Canon/Values/Event/EdsStateEventHelper.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon {
namespace {

using Canon::Testing::FakeRef;
using Events::CanonEventContextRegistry;
using Events::CanonEventHandlerContext;
using Events::Pending::CanonDownloadProgressPendingEvent;
using Events::Pending::CanonObjectPendingEvent;
using Events::Pending::CanonPendingEventQueue;
using Events::Pending::CanonPropertyPendingEvent;
using Events::Pending::CanonStatePendingEvent;
using Events::Pending::ICanonPendingEvent;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using State::CameraList;
using State::CameraListItem;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;

// A store with a settable list whose tracking may be made to fail; counts come from a real map.
class FakeStore final : public State::ICanonStateStore {
  public:
    std::shared_ptr<CameraList> GetCameraList() const override { return list; }
    void SetCameraList(std::shared_ptr<CameraList> next) override { list = std::move(next); }
    bool IsSdkInitialized() const noexcept override { return true; }
    void SetSdkInitialized(bool) noexcept override {}
    // The throw comes before the increment, so a failed tracking leaves `counts` untouched.
    void TrackEventObjectRef(EDSDKLib::EdsRef objectRef) override {
        if (trackFails) {
            throw std::runtime_error("track failed");
        }
        ++counts[objectRef];
    }
    // The entry stays in the map even when its count drops to 0, so an empty map means that
    // nothing was ever tracked, not that everything was given back.
    void UntrackEventObjectRef(EDSDKLib::EdsRef objectRef) override { --counts[objectRef]; }
    State::ReferenceCounts EventObjectRefCounts() const override { return counts; }
    // Answers the same map as `EventObjectRefCounts`; this fake keeps no separate tally of
    // references held by the camera model.
    State::ReferenceCounts GetHeldReferences() const override { return counts; }
    void ReleaseResourcesAsync(const Lumiq::Coord::CancellationToken&) override {}
    void TerminateAsync(const Lumiq::Coord::CancellationToken&) override {}

    std::shared_ptr<CameraList> list;
    State::ReferenceCounts counts;
    bool trackFails = false;
};

// Builds the handlers over a list of two cameras and hands out contexts for them. The members are
// initialised in declaration order, so `model`, `store` and `queue` must stay above `handlers`,
// whose initialiser uses all three.
class CanonEventHandlersTest : public ::testing::Test {
  protected:
    // `camera` is the first one added, which is why the tests pair it with camera index 0. The
    // second camera makes the list longer than the one entry under test.
    CanonEventHandlersTest() {
        list = std::make_shared<CameraList>(FakeRef(0x10), model.services);
        camera = list->AddCamera(FakeRef(0x100));
        list->AddCamera(FakeRef(0x101));
        store->list = list;
    }

    // Values left in the registry would stay there for later tests in the same process. The
    // `Freed` case has already freed its value by now, so `Free` has to accept a value a second
    // time.
    ~CanonEventHandlersTest() override {
        for (const std::uintptr_t value : allocated) {
            CanonEventContextRegistry::Instance().Free(value);
        }
    }

    // Registers a context for the camera and returns it in the pointer form a callback receives.
    // The value is recorded first, so the destructor frees it whatever the test does next.
    void* ContextOf(std::shared_ptr<CameraListItem> of, std::uint32_t camIndex) {
        const std::uintptr_t value = CanonEventContextRegistry::Instance().AllocateCameraContext(
            std::make_shared<CanonEventHandlerContext>(std::move(of), camIndex), handlers);
        allocated.push_back(value);
        return CanonEventContextRegistry::ToContext(value);
    }

    // Takes one event off the queue without waiting, or gives null when there is none. That is
    // enough because the handlers post before they return; a handler that posted later from
    // another thread would look like one that posted nothing.
    std::shared_ptr<const ICanonPendingEvent> Posted() {
        auto next = queue->TryReadFor(std::chrono::seconds(0), Lumiq::Coord::CancellationToken::None());
        return next ? *next : nullptr;
    }

    Canon::Testing::FakeCameraModel model;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<CanonPendingEventQueue> queue = std::make_shared<CanonPendingEventQueue>();
    std::shared_ptr<CanonEventHandlers> handlers =
        CanonEventHandlers::Create(store, queue, model.log.Factory());
    std::shared_ptr<CameraList> list;
    std::shared_ptr<CameraListItem> camera;
    std::vector<std::uintptr_t> allocated;
};

// Ways a context can stand in relation to the current camera list. The first three resolve to no
// context, so even the index is lost; the others still resolve and keep their index, but only
// `Live` also keeps its camera.
enum class ContextKind { Zero, NeverIssued, Freed, Retired, Live, OfInvalidatedCamera, OfOlderList, NoList };

struct ContextCase {
    std::string name;
    ContextKind kind;
    // Whether the posted event must carry the fixture's camera; false means it must carry null.
    bool camera;
    std::uint32_t camIndex;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << c.name;
}

class EventContextTest : public CanonEventHandlersTest, public ::testing::WithParamInterface<ContextCase> {};

// The callback must answer 0 and post exactly one event for every kind of context. A stale context
// costs the event its camera, never the event itself.
TEST_P(EventContextTest, APropertyEventIsPostedWithTheCameraTheContextStillStandsFor) {
    const ContextCase& c = GetParam();
    void* context = nullptr;
    switch (c.kind) {
        case ContextKind::Zero:
            break;
        case ContextKind::NeverIssued:
            // All bits set gives a non-null pointer that this test never got from the registry, so
            // the lookup itself has to fail, unlike the null of `Zero`.
            context = CanonEventContextRegistry::ToContext(~std::uintptr_t{0});
            break;
        case ContextKind::Freed:
            context = ContextOf(camera, 0);
            CanonEventContextRegistry::Instance().Free(CanonEventContextRegistry::FromContext(context));
            break;
        case ContextKind::Retired: {
            const std::uintptr_t value = CanonEventContextRegistry::Instance().AllocateCameraContext(
                std::make_shared<CanonEventHandlerContext>(camera, 0), handlers);
            allocated.push_back(value);
            // Retires the context while its registry entry stays in place. The lookup still
            // succeeds and yields index 0, but the camera must no longer be handed on.
            CanonEventContextRegistry::Instance().Resolve(value)->Context->Retire();
            context = CanonEventContextRegistry::ToContext(value);
            break;
        }
        case ContextKind::Live:
            context = ContextOf(camera, 0);
            break;
        case ContextKind::OfInvalidatedCamera:
            context = ContextOf(camera, 0);
            camera->ClearAsync(Lumiq::Coord::CancellationToken::None());
            break;
        case ContextKind::OfOlderList:
            context = ContextOf(camera, 0);
            // The new list has a camera at index 0 too. A handler that looked up the camera by
            // index alone would post that one, so the expected null shows that the context's own
            // camera must belong to the current list.
            store->list = std::make_shared<CameraList>(FakeRef(0x20), model.services);
            store->list->AddCamera(FakeRef(0x200));
            break;
        case ContextKind::NoList:
            context = ContextOf(camera, 0);
            store->list = nullptr;
            break;
    }

    EXPECT_EQ(
        handlers->PropertyEventHandler()(kEdsPropertyEvent_PropertyChanged, kEdsPropID_ISOSpeed, 7, context),
        0U);

    // The cast gives null both for an empty queue and for an event of another type, so the
    // assertion has to come before the first dereference.
    const auto posted = std::dynamic_pointer_cast<const CanonPropertyPendingEvent>(Posted());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->Camera(), c.camera ? camera : nullptr);
    EXPECT_EQ(posted->CamIndex(), c.camIndex);
    EXPECT_EQ(posted->EventArgs(),
              CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, kEdsPropID_ISOSpeed, 7));
    // A second read finds nothing, which proves that the callback posted once.
    EXPECT_EQ(Posted(), nullptr);
}

// 0xFFFFFFFF is the index expected when no context could be resolved. Where the context resolves
// but its camera is unusable, the index stays 0, so the two situations can be told apart later.
INSTANTIATE_TEST_SUITE_P(
    Contexts, EventContextTest,
    ::testing::Values(ContextCase{"Zero", ContextKind::Zero, false, 0xFFFFFFFF},
                      ContextCase{"NeverIssued", ContextKind::NeverIssued, false, 0xFFFFFFFF},
                      ContextCase{"Freed", ContextKind::Freed, false, 0xFFFFFFFF},
                      ContextCase{"Retired", ContextKind::Retired, false, 0},
                      ContextCase{"Live", ContextKind::Live, true, 0},
                      ContextCase{"OfInvalidatedCamera", ContextKind::OfInvalidatedCamera, false, 0},
                      ContextCase{"OfOlderList", ContextKind::OfOlderList, false, 0},
                      ContextCase{"NoList", ContextKind::NoList, false, 0}),
    [](const ::testing::TestParamInfo<ContextCase>& info) { return info.param.name; });

// The handler only reports the shutdown. The camera keeps the state it was added with and stays
// valid, since clearing it is left to whoever processes the event.
TEST_F(CanonEventHandlersTest, AStateEventOfALiveCameraIsPostedAndChangesNothing) {
    void* context = ContextOf(camera, 0);
    EXPECT_EQ(handlers->CameraStateEventHandler()(kEdsStateEvent_Shutdown, 0, context), 0U);

    const auto posted = std::dynamic_pointer_cast<const CanonStatePendingEvent>(Posted());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(*posted,
              CanonStatePendingEvent(camera, 0, CanonEventArgs::ForState(kEdsStateEvent_Shutdown, 0)));
    EXPECT_EQ(camera->CameraState(), CameraListItem::CameraStateType::Empty);
    EXPECT_FALSE(camera->Invalidated());
}

TEST_F(CanonEventHandlersTest, AnObjectEventOfAnOlderListIsTrackedAndPostedWithoutCamera) {
    void* context = ContextOf(camera, 0);
    store->list = std::make_shared<CameraList>(FakeRef(0x20), model.services);

    EXPECT_EQ(handlers->ObjectEventHandler()(kEdsObjectEvent_DirItemRequestTransfer, FakeRef(0x900), context),
              0U);

    // The reference is counted although the event has no camera, because it still has to be
    // released later. `at` throws if it was never tracked, which also fails the test.
    EXPECT_EQ(store->counts.at(FakeRef(0x900)), 1);
    const auto posted = std::dynamic_pointer_cast<const CanonObjectPendingEvent>(Posted());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(*posted, CanonObjectPendingEvent(
                           nullptr, 0, CanonEventArgs::ForObject(kEdsObjectEvent_DirItemRequestTransfer),
                           FakeRef(0x900)));
}

// Without a reference there is nothing to track or to release later, so the callback answers 2 and
// stops before both tracking and posting.
TEST_F(CanonEventHandlersTest, AnObjectEventWithoutReferenceIsRefusedUntrackedAndUnposted) {
    void* context = ContextOf(camera, 0);

    EXPECT_EQ(handlers->ObjectEventHandler()(kEdsObjectEvent_DirItemCreated, nullptr, context), 2U);

    EXPECT_TRUE(store->counts.empty());
    EXPECT_EQ(Posted(), nullptr);
    // Compares the whole log, so one line more or less fails the test. The last field tells
    // whether an exception was logged with the line.
    EXPECT_EQ(model.log.Lines(),
              (std::vector<CapturedLine>{
                  {LogLevel::Error, "ObjectEventHandler: objectRef is null. CamIndex=0", false}}));
}

// The store throws inside the callback body. The exception must not pass through the callback to
// its caller, so it becomes the answer 2 and one log line. The empty queue shows that tracking
// comes before posting: an untracked reference is never queued.
TEST_F(CanonEventHandlersTest, AThrowingBodyAnswersInternalErrorAndLogsTheCallback) {
    store->trackFails = true;

    EXPECT_EQ(
        handlers->ObjectEventHandler()(kEdsObjectEvent_DirItemCreated, FakeRef(0x900), ContextOf(camera, 0)),
        2U);

    EXPECT_EQ(Posted(), nullptr);
    EXPECT_EQ(model.log.Lines(),
              (std::vector<CapturedLine>{
                  {LogLevel::Error,
                   "EDSDK callback ObjectEventHandler threw. The event is lost; the process is "
                   "not.",
                   true}}));
}

TEST_F(CanonEventHandlersTest, ProgressIsPostedForItsPathWithoutCameraAndNeverCancels) {
    const std::uintptr_t value =
        CanonEventContextRegistry::Instance().AllocateProgressContext("/tmp/movie.MP4.prog", handlers);
    allocated.push_back(value);
    // Starts at 1 so that the 0 checked below can only have been written by the callback.
    std::int32_t cancel = 1;

    EXPECT_EQ(
        handlers->MovieDownloadProgressCallback()(42, CanonEventContextRegistry::ToContext(value), &cancel),
        0U);

    EXPECT_EQ(cancel, 0);
    const auto posted = std::dynamic_pointer_cast<const CanonDownloadProgressPendingEvent>(Posted());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->FilePath(), "/tmp/movie.MP4.prog");
    EXPECT_EQ(posted->Camera(), nullptr);
    EXPECT_EQ(posted->CamIndex(), 0U);
    EXPECT_EQ(posted->EventArgs().Kind(), CanonEventKind::DownloadProgress);
    EXPECT_EQ(posted->EventArgs().Parameter(), 42U);
}

// A camera context resolves but carries no file path, so the body fails. The cancel flag must be 0
// even then, since leaving the 1 in place would ask for the download to be cancelled.
TEST_F(CanonEventHandlersTest, ProgressOfAContextWithoutPathAnswersInternalError) {
    std::int32_t cancel = 1;
    EXPECT_EQ(handlers->MovieDownloadProgressCallback()(5, ContextOf(camera, 0), &cancel), 2U);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(Posted(), nullptr);
    EXPECT_EQ(
        model.log.CountOf(
            "EDSDK callback MovieDownloadProgressCallback threw. The event is lost; the process is not."),
        1U);
}

// Two calls must yield equal function pointers; a getter that made a new function for each call
// would fail here.
TEST_F(CanonEventHandlersTest, EachGetterGivesTheSameFunctionEveryTime) {
    EXPECT_EQ(handlers->PropertyEventHandler(), handlers->PropertyEventHandler());
    EXPECT_EQ(handlers->ObjectEventHandler(), handlers->ObjectEventHandler());
    EXPECT_EQ(handlers->CameraStateEventHandler(), handlers->CameraStateEventHandler());
    EXPECT_EQ(handlers->MovieDownloadProgressCallback(), handlers->MovieDownloadProgressCallback());
}

// Raw codes are used so that values without a name can be tried. Each helper has its own fallback
// text, and 0x204, the code for a created item, must not count as a transfer request although it
// also delivers an object.
TEST(EventNamesTest, UnknownCodesGetTheFallbackNamesAndOnlyTransferRequestsAreCancelled) {
    using Values::Event::EdsObjectEventHelper;
    EXPECT_EQ(EdsObjectEventHelper::ObjectEventToString(0x20B), "object_event_unknown");
    EXPECT_EQ(EdsObjectEventHelper::ObjectEventToString(0x208), "DirItemRequestTransfer");
    EXPECT_EQ(Values::Event::EdsStateEventHelper::StateEventToString(0x307), "unknown");
    EXPECT_EQ(Values::Event::EdsStateEventHelper::StateEventToString(0x311), "PowerZoomInfoChanged");
    EXPECT_EQ(Values::Event::EdsPropertyEventHelper::PropertyEventToString(0x103), "property_event_unknown");
    EXPECT_FALSE(EdsObjectEventHelper::IsTransferRequest(0x204));
    EXPECT_TRUE(EdsObjectEventHelper::IsTransferRequest(0x208));
    EXPECT_TRUE(EdsObjectEventHelper::IsTransferRequest(0x209));
}

}  // namespace
}  // namespace Lumiqhost::Canon
