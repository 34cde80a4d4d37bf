/*
 * Checks how pending camera events are worked off, how notifications are published and how the
 * background worker ends. `ProcessorRig` wires a real processor, store, download queue and monitor
 * to fakes, and most tests hand an event straight to `ProcessEventAsync` instead of going through
 * the pending queue. The fakes write into one shared journal, so the order of steps across
 * different collaborators can be compared as a list of strings. Log lines are captured apart from
 * it and matched by level and full text. Processing is synchronous, so both records can be read as
 * soon as the call returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Forever.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/Events/CanonEventProcessingWorker.hpp"
#include "camera/Canon/Events/CanonEventProcessor.hpp"
#include "camera/Canon/Events/CanonNotificationPublisher.hpp"
#include "camera/Canon/Events/CanonNotificationPublisherExtensions.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "camera/testing/FakeDirectoryOperation.hpp"
#include "camera/testing/FakeNotificationSink.hpp"
#include "camera/testing/FakeSdkLifecycleOperation.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Canon::Events {
namespace {

using Canon::Testing::FakeCameraModel;
using Canon::Testing::FakeRef;
using Lumiq::Coord::CancellationToken;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using Lumiq::Testing::Journal;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;

constexpr std::uintptr_t kObject = 0x7000;

class FakePublisher final : public ICanonNotificationPublisher {
  public:
    explicit FakePublisher(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    bool PublishAsync(const LumiqServerApi::Abstraction::Notification::NotificationBase& notification,
                      const CancellationToken&) override {
        // The reference cast throws `std::bad_cast` for any other kind of notification, so an
        // unexpected one cannot slip by unjournaled.
        const auto& removed =
            dynamic_cast<const LumiqServerApi::Notification::CameraRemovedNotification&>(notification);
        journal_->Add("publish " + removed.Reason().value_or("") + " camera " +
                      std::to_string(removed.CameraId()) + " body " +
                      removed.CameraBodyIdentification().value_or(""));
        return true;
    }

  private:
    std::shared_ptr<Journal> journal_;
};

// Journals "observe <name> 0x<code> <camera id or none>"; throws when asked to.
class FakeObserver final : public ICanonEventObserver {
  public:
    FakeObserver(std::string name, CanonEventKind kind, std::shared_ptr<Journal> journal, bool throws = false)
        : name_(std::move(name)), kind_(kind), journal_(std::move(journal)), throws_(throws) {}
    CanonEventKind EventKind() const override { return kind_; }
    void OnEvent(const CanonEventArgs& args, const std::shared_ptr<State::CameraListItem>& camera) override {
        // The entry is written before the throw, so the journal also shows the calls of an
        // observer that fails.
        journal_->Add(fmt::format("observe {} 0x{:X} {}", name_, args.EventCode(),
                                  camera ? std::to_string(camera->CameraId()) : "none"));
        if (throws_) {
            throw std::runtime_error("observer broke");
        }
    }

  private:
    std::string name_;
    CanonEventKind kind_;
    std::shared_ptr<Journal> journal_;
    bool throws_;
};

// The processor over fakes: one list with one opened camera (body "BODY0"), a real store, download queue
// and monitor, observers "all" (every kind) and "state" (state events only), a throwing one first.
struct ProcessorRig {
    // Fills the store with the list before the processor is built, and opens the camera with a
    // known body identification that the shutdown case expects in its notification.
    ProcessorRig() {
        list = std::make_shared<State::CameraList>(FakeRef(0x10), model.services);
        camera = list->AddCamera(FakeRef(0x100));
        camera->SetCameraBodyIdentification("BODY0");
        camera->SetCameraState(State::CameraListItem::CameraStateType::Opened);
        store->SetCameraList(list);
        // Releases are journaled "release <name>" and answer 0; discards "discard 0x<event>", answering
        // `discardCount`.
        lifecycle->release = [this](EDSDKLib::EdsRef, std::string_view name, const CancellationToken&, bool) {
            model.journal->Add("release " + std::string(name));
            return CanonOperationResult<std::uint32_t>(true, "", 0, 0U);
        };
        // This fake only journals and answers; it does not touch the store's counts. When a case
        // later finds the event count back at 0, that drop was therefore not made here.
        lifecycle->discard = [this](EDSDKLib::EdsRef, std::uint32_t eventCode, const CancellationToken&) {
            model.journal->Add(fmt::format("discard 0x{:X}", eventCode));
            // Read through `this` at each call, so a case can set `discardCount` after the rig has
            // been built.
            return CanonOperationResult<std::uint32_t>(true, "", 0, discardCount);
        };
        CanonEventProcessor::Dependencies d;
        d.PendingEvents = pending;
        d.DirectoryOperation = directory;
        d.LifecycleOperation = lifecycle;
        // A function rather than a session, so the processor gets whatever `model.session` holds
        // at the moment it asks.
        d.SessionOperation = [this] { return model.session; };
        d.DownloadQueue = downloads;
        d.DownloadMonitor = monitor;
        d.StateStore = store;
        d.Publisher = std::make_shared<FakePublisher>(model.journal);
        // The throwing observer comes first on purpose: entries from the two behind it prove that
        // its exception did not end the round.
        d.Observers = {std::make_shared<FakeObserver>("broken", CanonEventKind::All, model.journal, true),
                       std::make_shared<FakeObserver>("state", CanonEventKind::State, model.journal),
                       std::make_shared<FakeObserver>("all", CanonEventKind::All, model.journal)};
        processor = std::make_unique<CanonEventProcessor>(std::move(d), model.log.Factory());
    }
    // Runs at the end of every test that uses a rig, so the rule against deleting camera files is
    // checked for each event processed, not in one case only. The lock is held while the fake's
    // list is read.
    ~ProcessorRig() {
        std::lock_guard lock(directory->mutex);
        EXPECT_TRUE(directory->deleted.empty()) << "the event processing never deletes a camera file";
    }
    // The lambdas given to the fakes and to the processor capture `this`, so a copy would keep
    // working on the original rig.
    ProcessorRig(const ProcessorRig&) = delete;
    ProcessorRig& operator=(const ProcessorRig&) = delete;

    // Tracks the reference first, as the object callback does before it posts, so the processor
    // finds a count of 1 to take back. The index is 0 even when `on` is null, which is how an
    // event with a stale context looks.
    void Object(std::uint32_t code, std::shared_ptr<State::CameraListItem> on) {
        store->TrackEventObjectRef(FakeRef(kObject));
        processor->ProcessEventAsync(Pending::CanonObjectPendingEvent(
                                         std::move(on), 0, CanonEventArgs::ForObject(code), FakeRef(kObject)),
                                     CancellationToken::None());
    }
    // Sends the rig's camera every time, even after a shutdown has invalidated it; the shutdown
    // case relies on that for its second event.
    void State(std::uint32_t code, std::uint32_t parameter) {
        processor->ProcessEventAsync(
            Pending::CanonStatePendingEvent(camera, 0, CanonEventArgs::ForState(code, parameter)),
            CancellationToken::None());
    }
    // Needs an exact match of level and text, but says nothing about how often the line occurs or
    // where it stands in the log.
    bool Logged(LogLevel level, const std::string& message) const {
        const auto lines = model.log.Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const CapturedLine& line) {
            return line.level == level && line.message == message;
        });
    }
    // A missing entry and an entry of 0 both answer 0, so callers do not depend on whether the
    // store erases finished counts.
    std::int32_t EventCount() const {
        const auto counts = store->EventObjectRefCounts();
        const auto found = counts.find(FakeRef(kObject));
        return found == counts.end() ? 0 : found->second;
    }
    // Camera text as the log prints it. The id is fixed at 0 for the rig's only camera, while the
    // service id is read from the camera itself.
    std::string Id() const { return "CameraId: 0 ServiceId: " + std::to_string(camera->ServiceId()); }
    // The journal from `mark` (an earlier size of it) on.
    std::vector<std::string> Journaled(std::size_t mark = 0) const {
        // The mark is capped at the current size, so one past the end gives an empty result
        // instead of an invalid iterator.
        const auto all = model.journal->Entries();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())),
                                        all.end());
    }
    // Taken after the preparatory steps of a case, so that what those steps journal stays out of
    // the comparison.
    std::size_t Mark() const { return model.journal->Entries().size(); }
    std::size_t Count(const std::string& entry) const {
        const auto all = model.journal->Entries();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), entry));
    }

    // Must stay the first member: the initialisers of `store` and `monitor` below already take its
    // log factory.
    FakeCameraModel model;
    std::shared_ptr<State::CameraList> list;
    std::shared_ptr<State::CameraListItem> camera;
    // Marked as running before the store receives it, and declared above the store because members
    // are initialised in this order.
    std::shared_ptr<EdsdkRunState> sdkRunning = [] {
        auto runState = std::make_shared<EdsdkRunState>();
        runState->MarkSdkRunning();
        return runState;
    }();
    std::shared_ptr<State::CanonStateStore> store =
        std::make_shared<State::CanonStateStore>(model.log.Factory(), sdkRunning);
    std::shared_ptr<Pending::CanonPendingEventQueue> pending =
        std::make_shared<Pending::CanonPendingEventQueue>();
    std::shared_ptr<Canon::Testing::FakeDirectoryOperation> directory =
        std::make_shared<Canon::Testing::FakeDirectoryOperation>();
    std::shared_ptr<Canon::Testing::FakeSdkLifecycleOperation> lifecycle =
        std::make_shared<Canon::Testing::FakeSdkLifecycleOperation>();
    std::uint32_t discardCount = 0;
    std::shared_ptr<Download::CanonDownloadQueue> downloads =
        std::make_shared<Download::CanonDownloadQueue>();
    std::shared_ptr<Download::CanonDownloadMonitor> monitor =
        std::make_shared<Download::CanonDownloadMonitor>(model.log.Factory());
    // Declared last and so destroyed first, while the rig members that its session lambda reaches
    // through `this` are still alive.
    std::unique_ptr<CanonEventProcessor> processor;
};

// One named scenario. The name becomes part of the test name, so it has to be unique in the table
// and may hold only letters, digits and underscores.
struct ProcessorCase {
    const char* name;
    std::function<void(ProcessorRig&)> run;
};

class CanonEventProcessorCaseTest : public ::testing::TestWithParam<ProcessorCase> {};

// Each case gets its own rig, so counts, journal and log never carry over from one case to the
// next.
TEST_P(CanonEventProcessorCaseTest, Holds) {
    ProcessorRig rig;
    GetParam().run(rig);
}

// The trailing space is part of the prefix, so it matches entries of the observer named exactly
// "all", followed by a code.
const std::string kAllObserve = "observe all ";

const ProcessorCase kProcessorCases[] = {
    {"PropertyEventOfAnInvalidatedCameraHasNoCamera",
     [](ProcessorRig& r) {
         // The event below still carries the camera, but by then it is invalidated. The processor
         // must treat it as absent, both in the log line and towards the observers. The mark is
         // taken after the clearing, so only the event's own entries are compared.
         r.camera->ClearAsync(CancellationToken::None());
         const std::size_t mark = r.Mark();
         r.processor->ProcessEventAsync(
             Pending::CanonPropertyPendingEvent(
                 r.camera, 0, CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, 0x1, 5)),
             CancellationToken::None());
         EXPECT_TRUE(
             r.Logged(LogLevel::Debug,
                      "Property CamIndex=0, Camera=null, Event=(0x101, PropertyChanged), Property=(0x1, " +
                          Values::Prop::EdsPropertyIdHelper::PropertyIdToString(0x1) + "), Param=0x5"))
             << ::testing::PrintToString(r.model.log.Messages());
         // The "state" observer is missing because this is a property event; only observers
         // registered for every kind see it.
         EXPECT_EQ(r.Journaled(mark),
                   (std::vector<std::string>{"observe broken 0x101 none", "observe all 0x101 none"}));
     }},
    {"FileCreatedIsQueuedUntrackedAndNotReleased",
     [](ProcessorRig& r) {
         // A created file is handed on for download, and its reference goes along with the queued
         // item. The event count therefore drops to 0, yet the journal must hold no "discard"
         // entry: releasing the object here would take it away from the download that still needs
         // it.
         r.Object(kEdsObjectEvent_DirItemCreated, r.camera);
         // Limits the wait to five seconds, so a missing item ends the case instead of blocking it
         // for good.
         const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(std::chrono::seconds(5));
         const Download::CanonDownloadItem item = r.downloads->ReadAsync(bound.Token());
         EXPECT_EQ(item.DirItemRef(), FakeRef(kObject));
         EXPECT_EQ(item.DirItemInfo().Name(), "IMG_0001.JPG");
         EXPECT_EQ(item.Camera(), r.camera);
         EXPECT_FALSE(item.MonitorCancellationToken().IsCancellationRequested());
         // Shows that the item's token is tied to the monitor: it is clear beforehand and reports
         // cancellation once the monitor cancels everything.
         r.monitor->RequestCancellationAll();
         EXPECT_TRUE(item.MonitorCancellationToken().IsCancellationRequested());
         EXPECT_EQ(r.EventCount(), 0);
         EXPECT_EQ(r.Journaled(),
                   (std::vector<std::string>{"observe broken 0x204 0", "observe all 0x204 0"}));
     }},
    {"FolderCreatedIsLoggedWithItsNameAndReleased",
     [](ProcessorRig& r) {
         r.directory->folder = true;
         r.directory->name = "100CANON";
         r.Object(kEdsObjectEvent_DirItemCreated, r.camera);
         EXPECT_TRUE(r.Logged(
             LogLevel::Information,
             fmt::format("Directory created. No download will be performed. CamIndex=0, ObjectRef={}, "
                         "Name=100CANON",
                         kObject)));
         // The discard comes last, after the observers have run, so the reference is still held
         // while they look at the event.
         EXPECT_EQ(r.Journaled(), (std::vector<std::string>{"observe broken 0x204 0", "observe all 0x204 0",
                                                            "discard 0x204"}));
         EXPECT_EQ(r.EventCount(), 0);
     }},
    {"FolderTransferRequestIsAnErrorAndReleased",
     [](ProcessorRig& r) {
         // The same folder as in the case above, but requested for transfer. Only the severity and
         // the text change; the reference is still discarded, under the request's own code 0x208.
         r.directory->folder = true;
         r.directory->name = "100CANON";
         r.Object(kEdsObjectEvent_DirItemRequestTransfer, r.camera);
         EXPECT_TRUE(
             r.Logged(LogLevel::Error,
                      fmt::format("Requesting to transfer directory item. It is strange unsupported case. No "
                                  "download will be performed. CamIndex=0, ObjectRef={}, Name=100CANON",
                                  kObject)));
         EXPECT_EQ(r.Journaled().back(), "discard 0x208");
     }},
    {"TransferRequestDTIsUnhandledAndReleasedWithItsCode",
     [](ProcessorRig& r) {
         // Code 0x209 has a name and counts as a transfer request, yet the processor starts no
         // download for it. It is logged as unhandled, and its reference must still be released.
         r.Object(kEdsObjectEvent_DirItemRequestTransferDT, r.camera);
         EXPECT_TRUE(r.Logged(LogLevel::Warning,
                              "Unhandled object event. CamIndex=0, Event=(0x209, DirItemRequestTransferDT)"));
         EXPECT_EQ(r.Journaled(), (std::vector<std::string>{"observe broken 0x209 0", "observe all 0x209 0",
                                                            "discard 0x209"}));
     }},
    {"ObjectEventWithoutCameraIsReleasedWithoutTheModel",
     [](ProcessorRig& r) {
         // Without a camera there is nobody to download from, but the reference was tracked and
         // must still be discarded. The observers are told with "none", and the rig's own camera
         // must stay opened.
         r.Object(kEdsObjectEvent_DirItemCreated, nullptr);
         EXPECT_TRUE(r.Logged(
             LogLevel::Warning,
             fmt::format("Camera is unavailable for object event. CamIndex=0, ObjectRef={}", kObject)));
         EXPECT_EQ(r.Journaled(), (std::vector<std::string>{"observe broken 0x204 none",
                                                            "observe all 0x204 none", "discard 0x204"}));
         EXPECT_EQ(r.camera->CameraState(), State::CameraListItem::CameraStateType::Opened);
     }},
    {"FailedItemReadIsLoggedAndReleased",
     [](ProcessorRig& r) {
         // Makes the item read fail. The error text is passed on into the log line, and the
         // failure must not keep the reference from being discarded.
         r.directory->failure = "EdsGetDirectoryItemInfo() Error: EDS_ERR_DEVICE_BUSY";
         r.Object(kEdsObjectEvent_DirItemCreated, r.camera);
         EXPECT_TRUE(r.Logged(LogLevel::Error,
                              fmt::format("GetDirectoryItemInfoAsync failed. CamIndex=0, ObjectRef={}, "
                                          "Message=EdsGetDirectoryItemInfo() Error: EDS_ERR_DEVICE_BUSY",
                                          kObject)));
         EXPECT_EQ(r.Journaled().back(), "discard 0x204");
     }},
    {"ReleaseCountMinusOneIsAnError",
     [](ProcessorRig& r) {
         // 0xFFFFFFFF is -1 as an unsigned number and is printed as 4294967295. The fake reports
         // success along with it, so the processor has to recognise the failure from the count
         // alone.
         r.discardCount = 0xFFFFFFFF;
         r.Object(kEdsObjectEvent_DirItemRequestTransferDT, r.camera);
         EXPECT_TRUE(
             r.Logged(LogLevel::Error,
                      fmt::format("EdsRelease(objectRef) failed. CamIndex=0, ObjectRef={}, Event=(0x209, "
                                  "DirItemRequestTransferDT), RefCnt=4294967295",
                                  kObject)));
     }},
    {"ReleaseCountZeroIsTrace",
     [](ProcessorRig& r) {
         // `discardCount` keeps its default of 0, the ordinary outcome in which nobody holds the
         // object any more, so it is logged at the lowest level of these cases.
         r.Object(kEdsObjectEvent_DirItemRequestTransferDT, r.camera);
         EXPECT_TRUE(
             r.Logged(LogLevel::Trace,
                      fmt::format("EdsRelease(objectRef) returned RefCnt=0. CamIndex=0, ObjectRef={}, "
                                  "Event=(0x209, DirItemRequestTransferDT)",
                                  kObject)));
     }},
    {"ReleaseCountOfAPointerTheModelHoldsIsExpected",
     [](ProcessorRig& r) {
         r.discardCount = 1;
         // The camera's own reference, delivered by an object event as well.
         r.store->TrackEventObjectRef(FakeRef(0x100));
         // Built by hand because `Object` can only send `kObject`. The pointer here is 0x100,
         // printed as 256, which the camera itself holds once. One reference left after the
         // release is thus accounted for and only worth a debug line.
         r.processor->ProcessEventAsync(
             Pending::CanonObjectPendingEvent(
                 r.camera, 0, CanonEventArgs::ForObject(kEdsObjectEvent_DirItemRequestTransferDT),
                 FakeRef(0x100)),
             CancellationToken::None());
         EXPECT_TRUE(r.Logged(
             LogLevel::Debug,
             fmt::format("EdsRelease(objectRef) RefCnt=1 (expected: pointer is held 1x). CamIndex=0, "
                         "ObjectRef={}, Event=(0x209, DirItemRequestTransferDT)",
                         0x100)));
     }},
    {"ReleaseCountAboveZeroOfAnUnheldPointerIsAWarning",
     [](ProcessorRig& r) {
         // The same remaining count of 1 as above, but nothing in the model holds 0x7000. The
         // leftover reference cannot be explained, so the level rises from debug to warning.
         r.discardCount = 1;
         r.Object(kEdsObjectEvent_DirItemRequestTransferDT, r.camera);
         EXPECT_TRUE(
             r.Logged(LogLevel::Warning,
                      fmt::format("EdsRelease(objectRef) returned RefCnt > 0 (unexpected). CamIndex=0, "
                                  "ObjectRef={}, Event=(0x209, DirItemRequestTransferDT), RefCnt=1",
                                  kObject)));
     }},
    {"WillSoonShutDownSendsOneExtendCommandPerEvent",
     [](ProcessorRig& r) {
         // Every warning from the camera must be answered by its own command: two events give two
         // "extend 0" entries, with no merging of repeats.
         r.State(kEdsStateEvent_WillSoonShutDown, 0);
         r.State(kEdsStateEvent_WillSoonShutDown, 0);
         EXPECT_EQ(r.Count("extend 0"), 2U);
         EXPECT_TRUE(r.Logged(LogLevel::Information,
                              "EdsSendCommand(ExtendShutDownTimer) OK. CamIndex=0, Camera=" + r.Id()));
         // Changes the session's answer for the third event only. The log prints the error code in
         // decimal, so `EDS_ERR_DEVICE_BUSY`, 0x81, shows up as 129.
         r.model.session->extendResult =
             CanonOperationResult<>(false, "EdsSendCommand Error: EDS_ERR_DEVICE_BUSY", EDS_ERR_DEVICE_BUSY);
         r.State(kEdsStateEvent_WillSoonShutDown, 0);
         EXPECT_TRUE(r.Logged(
             LogLevel::Error,
             "EdsSendCommand(ExtendShutDownTimer) failed. CamIndex=0, Camera=" + r.Id() + ", Err=129"));
     }},
    {"ShutdownClearsTheCameraAndTellsTheClientBeforeTheObservers",
     [](ProcessorRig& r) {
         // The expected order is close, then publish, then observers. When the observers run, the
         // client has been told and the camera is already invalidated; they still receive it and
         // can read its id, as the 0 at the end of "observe broken 0x301 0" shows.
         r.State(kEdsStateEvent_Shutdown, 0);
         EXPECT_TRUE(r.camera->Invalidated());
         EXPECT_EQ(r.camera->CameraState(), State::CameraListItem::CameraStateType::Removed);
         const auto journaled = r.Journaled();
         const auto publish = std::find(journaled.begin(), journaled.end(),
                                        "publish kEdsStateEvent_Shutdown camera 0 body BODY0");
         ASSERT_NE(publish, journaled.end()) << ::testing::PrintToString(journaled);
         EXPECT_EQ(std::count(journaled.begin(), journaled.end(), *publish), 1);
         const auto firstObserver = std::find(journaled.begin(), journaled.end(), "observe broken 0x301 0");
         // Both iterators point into the same vector, so the smaller one is the earlier entry.
         EXPECT_LT(publish, firstObserver);
         EXPECT_EQ(journaled.front(), "close 0");
         EXPECT_TRUE(
             r.Logged(LogLevel::Information, "Camera shutdown complete. CamIndex=0, Camera=" + r.Id()));
         // A late event for the same camera. It is invalidated now, so the processor warns and
         // must not send a command to a camera that is gone.
         r.State(kEdsStateEvent_WillSoonShutDown, 0);
         EXPECT_TRUE(r.Logged(LogLevel::Warning, "Camera is unavailable for state event. CamIndex=0"));
         EXPECT_EQ(r.Count("extend 0"), 0U);
     }},
    {"PowerZoomInfoMakesThePowerZoomPresent",
     [](ProcessorRig& r) {
         // The camera starts without a power zoom, and the event with parameter 1 makes it
         // present. Being a state event, it reaches all three observers, in the order in which
         // they were registered.
         EXPECT_FALSE(r.camera->PowerZoom().IsPresent());
         r.State(kEdsStateEvent_PowerZoomInfoChanged, 1);
         EXPECT_TRUE(r.camera->PowerZoom().IsPresent());
         EXPECT_EQ(r.Journaled(), (std::vector<std::string>{"observe broken 0x311 0", "observe state 0x311 0",
                                                            "observe all 0x311 0"}));
     }},
    {"AThrowingObserverIsLoggedAndTheOthersRun",
     [](ProcessorRig& r) {
         // Two events, so the failing observer throws twice. Each time the "all" observer behind
         // it must still run and one error must be logged, which gives 2 for both counts; a
         // processor that dropped an observer after its first failure would give only one error.
         r.State(kEdsStateEvent_JobStatusChanged, 7);
         r.State(kEdsStateEvent_CaptureError, 9);
         const auto journaled = r.Journaled();
         EXPECT_EQ(std::count_if(journaled.begin(), journaled.end(),
                                 [](const std::string& e) { return e.rfind(kAllObserve, 0) == 0; }),
                   2);
         const auto lines = r.model.log.Lines();
         EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                 [](const CapturedLine& line) {
                                     // Only the start and the end of the message are compared, so
                                     // the observer's description between them is left open.
                                     return line.level == LogLevel::Error && line.hasException &&
                                            line.message.rfind("Exception in event observer ", 0) == 0 &&
                                            line.message.ends_with(" for event kind 4");
                                 }),
                   2);
         // The capture error gets a line of its own besides the observer errors, with its
         // parameter 9 printed in hexadecimal as 0x9.
         EXPECT_TRUE(r.Logged(LogLevel::Error, "Capture error reported by camera. CamIndex=0, Camera=" +
                                                   r.Id() + ", Parameter=0x9"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CanonEventProcessorCaseTest, ::testing::ValuesIn(kProcessorCases),
                         [](const ::testing::TestParamInfo<ProcessorCase>& info) { return info.param.name; });

// Reports of 10 and 20 must leave both lines in the file, so each write appends instead of
// replacing. Progress events have no camera and the code 0x0, and the "state" observer does not
// see them.
TEST(CanonEventProcessorProgressTest, EachReportAppendsOneLine) {
    ProcessorRig rig;
    Lumiq::Testing::TempDirectory folder;
    const std::string path = (folder.Path() / "clip.MP4.prog").string();
    rig.processor->ProcessEventAsync(Pending::CanonDownloadProgressPendingEvent(path, 10),
                                     CancellationToken::None());
    rig.processor->ProcessEventAsync(Pending::CanonDownloadProgressPendingEvent(path, 20),
                                     CancellationToken::None());
    EXPECT_EQ(Lumiq::Testing::ReadText(path), "10\n20\n");
    EXPECT_EQ(rig.Journaled(), (std::vector<std::string>{"observe broken 0x0 none", "observe all 0x0 none",
                                                         "observe broken 0x0 none", "observe all 0x0 none"}));
}

TEST(CanonEventProcessorProgressTest, AnUnwritableProgressFileIsLoggedOnly) {
    ProcessorRig rig;
    Lumiq::Testing::TempDirectory folder;
    // A folder where the file should be: the append is refused at once.
    EXPECT_NO_THROW(rig.processor->ProcessEventAsync(
        Pending::CanonDownloadProgressPendingEvent(folder.Path().string(), 10), CancellationToken::None()));
    // The failed write costs one log line and nothing more; an exception leaving
    // `ProcessEventAsync` would have failed the check above.
    EXPECT_TRUE(rig.Logged(LogLevel::Error,
                           "Failed to write download progress to file. FilePath=" + folder.Path().string()));
}

// The publisher passes on the sink's answer and turns a failing sink into false. Nobody listening
// is a normal result and leaves no log line, while a failure is logged as a warning together with
// its exception.
TEST(CanonNotificationPublisherTest, AnswersTheSinksVerdictAndLogsOnlyWhatHappened) {
    struct Row {
        const char* name;
        std::function<bool()> answer;
        bool published;
        // Empty means that the log must stay empty.
        std::optional<CapturedLine> line;
    };
    const Row rows[] = {
        {"Sent", [] { return true; }, true,
         CapturedLine{LogLevel::Debug, "Sent CameraRemoved notification.", false}},
        {"NobodyListens", [] { return false; }, false, std::nullopt},
        {"SinkFails", []() -> bool { throw std::runtime_error("socket closed"); }, false,
         CapturedLine{LogLevel::Warning, "Failed to publish CameraRemoved notification.", true}},
    };
    for (const Row& row : rows) {
        // Separate from the log inside the rig, so the comparison below sees only what the
        // publisher wrote.
        Lumiq::Testing::CapturedLog log;
        auto sink = std::make_shared<Canon::Testing::FakeNotificationSink>();
        sink->answer = row.answer;
        CanonNotificationPublisher publisher(sink, log.Factory());
        // Needed only for its camera, from which the notification is made.
        ProcessorRig rig;
        EXPECT_EQ(CanonNotificationPublisherExtensions::CameraRemovedAsync(
                      publisher, *rig.camera, "kEdsStateEvent_Shutdown", CancellationToken::None()),
                  row.published)
            << row.name;
        EXPECT_EQ(log.Lines(), row.line ? std::vector<CapturedLine>{*row.line} : std::vector<CapturedLine>{})
            << row.name;
    }
}

// An `OperationCanceledException` must get through to the caller. If it were handled like the
// failing sink above, a cancelled publish would look like a mere false and the caller would carry
// on.
TEST(CanonNotificationPublisherTest, ACancellationPropagates) {
    Lumiq::Testing::CapturedLog log;
    auto sink = std::make_shared<Canon::Testing::FakeNotificationSink>();
    // The return type is spelled out because a body that only throws would be deduced as `void`,
    // which does not fit a function answering `bool`.
    sink->answer = []() -> bool {
        throw Lumiq::Coord::OperationCanceledException(CancellationToken::None());
    };
    CanonNotificationPublisher publisher(sink, log.Factory());
    ProcessorRig rig;
    EXPECT_THROW(CanonNotificationPublisherExtensions::CameraRemovedAsync(publisher, *rig.camera, "r",
                                                                          CancellationToken::None()),
                 Lumiq::Coord::OperationCanceledException);
}

// Stands in for the processing loop and ends in one of two ways: at once with an error, or by
// waiting for cancellation and then throwing as a cancelled loop does.
class EndingEventProcessor final : public ICanonEventProcessor {
  public:
    explicit EndingEventProcessor(bool fails) : fails_(fails) {}
    void ProcessPendingEventsAsync(const CancellationToken& token) override {
        if (fails_) {
            throw std::runtime_error("queue broke");
        }
        // Waits without a limit, so in this mode the loop ends only once its token is cancelled.
        token.WaitFor(Lumiq::Coord::kForever);
        token.ThrowIfCancellationRequested();
    }

  private:
    bool fails_;
};

// However the loop ends, the worker must ask the application to stop, since without it no more
// camera events would be processed. Both endings write their own log line and then the same last
// one.
TEST(CanonEventProcessingWorkerTest, AnyEndOfTheLoopAsksTheApplicationToStop) {
    for (const bool fails : {false, true}) {
        Lumiq::Testing::CapturedLog log;
        auto lifetime = std::make_shared<Lumiq::Host::ApplicationLifetime>();
        auto worker = std::make_shared<CanonEventProcessingWorker>(
            lifetime, std::make_shared<EndingEventProcessor>(fails), log.Factory());
        worker->StartAsync(CancellationToken::None());
        // Only the waiting loop needs to be stopped from outside. The failing one ends by itself,
        // so there the stop request below is shown to come without any call to `StopAsync`.
        if (!fails) {
            worker->StopAsync(
                Lumiq::Coord::CancellationTokenSource::CreateBounded(std::chrono::seconds(10)).Token());
        }
        // Waits up to ten seconds for the request rather than checking once, because the failing
        // loop may still be on its way out when `StartAsync` returns.
        EXPECT_TRUE(lifetime->StopRequested().WaitFor(std::chrono::seconds(10)));
        // For the waiting loop this is the second stop, so `StopAsync` must accept being called
        // again. For the failing one it is the first, made before the log is read.
        worker->StopAsync(
            Lumiq::Coord::CancellationTokenSource::CreateBounded(std::chrono::seconds(10)).Token());
        const auto lines = log.Lines();
        const CapturedLine ended =
            fails ? CapturedLine{LogLevel::Error, "Error reading from channel in CanonEventProcessingWorker.",
                                 true}
                  : CapturedLine{LogLevel::Information, "CanonEventProcessingWorker is canceled.", false};
        EXPECT_EQ(std::count(lines.begin(), lines.end(), ended), 1) << fails;
        // The stop line has to be the very last entry, after the line that gives the reason.
        EXPECT_EQ(lines.back(),
                  (CapturedLine{LogLevel::Debug,
                                "CanonEventProcessingWorker is stopping. Stopping the application.", false}));
    }
}

}  // namespace
}  // namespace Lumiqhost::Canon::Events
