/*
 * Two workers share one download queue: the event worker turns pending camera events into queued
 * items, and the download worker fetches them through wrappers around the real operations. The
 * wrappers call back into the rig, counting downloads begun and items given back and keeping a
 * copy of the camera's bytes. Stop relies on those two counts to know when teardown may begin, so
 * it has to run while the rig's members still exist. Notifications and observed events go to one
 * shared journal, which keeps their relative order. The remaining methods read the call log, the
 * recorded bytes and the captured log for a test's checks.
 */
#include "camera/testing/DownloadSimRig.hpp"

#include <dlfcn.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "base/util/TimerFactory.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/CanonEventHandlerContext.hpp"
#include "camera/Canon/Events/CanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/CanonNotificationPublisher.hpp"
#include "camera/Canon/Events/Download/CanonDownloadProcessor.hpp"
#include "camera/Canon/Operations/Impl/CanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/testing/FakeNotificationSink.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Testing {

using Canon::CanonOperationContext;
using Canon::CanonOperationResult;
using Canon::Events::CanonEventContextRegistry;
using Canon::State::CameraListItem;
using Lumiq::Coord::CancellationToken;

namespace {

using ReadContentFunction = std::uint32_t (*)(EDSDKLib::EdsRef, std::uint64_t, void*, std::uint64_t);

// Looks up the simulator's extra export once and keeps the pointer for later calls. If the lookup
// throws, the static stays uninitialised and the next call tries again.
ReadContentFunction ReadContentExport() {
    static const ReadContentFunction function = [] {
        // RTLD_NOLOAD finds the library only if it is already in the process, so this never loads
        // a second simulator. The first call must therefore come after the SDK library has been
        // loaded.
        void* handle =
            ::dlopen(Lumiq::Testing::SimulatorControl::BundledSdkPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) {
            throw std::runtime_error("the simulator is not loaded");
        }
        return reinterpret_cast<ReadContentFunction>(::dlsym(handle, "EdsSimReadContent"));
    }();
    return function;
}

// Journals "observe 0x<code>" of state and object events.
class JournalObserver final : public Canon::Events::ICanonEventObserver {
  public:
    explicit JournalObserver(std::shared_ptr<Lumiq::Testing::Journal> journal)
        : journal_(std::move(journal)) {}
    // The mask leaves property events out, so they do not show up as "observe" entries.
    Canon::Values::Event::CanonEventKind EventKind() const override {
        return Canon::Values::Event::CanonEventKind::State | Canon::Values::Event::CanonEventKind::Object;
    }
    void OnEvent(const Canon::Values::Event::CanonEventArgs& args,
                 const std::shared_ptr<CameraListItem>&) override {
        // The code is printed in upper-case hex without padding: 522 becomes "observe 0x20A". The
        // camera is ignored, so the same event from two cameras gives two equal entries.
        journal_->Add(fmt::format("observe 0x{:X}", args.EventCode()));
    }

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace

// The harness's lifecycle operation, counting the download items given back.
class CountingLifecycle final : public Canon::Operations::ICanonSdkLifecycleOperation {
  public:
    // Keeps a plain reference to the rig, so the rig must outlive the processor that owns this
    // object.
    CountingLifecycle(DownloadSimRig& rig,
                      std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> inner)
        : rig_(rig), inner_(std::move(inner)) {}
    CanonOperationResult<> EdsInitializeSdkAsync(const CancellationToken& token) override {
        return inner_->EdsInitializeSdkAsync(token);
    }
    CanonOperationResult<> EdsTerminateSdkAsync(const CancellationToken& token) override {
        return inner_->EdsTerminateSdkAsync(token);
    }
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference,
                                                             std::string_view resourceName,
                                                             const CancellationToken& token,
                                                             bool zeroRequired) override {
        auto result = inner_->ReleaseResourceAsync(reference, resourceName, token, zeroRequired);
        // Counted after the inner call returns and whatever its result, so a failed release cannot
        // leave Stop waiting. Releases the event processor makes are not counted, because it holds
        // the harness's lifecycle operation directly.
        ++rig_.itemsReleased_;
        return result;
    }
    CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(EDSDKLib::EdsRef reference,
                                                                   std::uint32_t eventCode,
                                                                   const CancellationToken& token) override {
        // Passed on uncounted: a discarded event reference has no matching entry in
        // downloadsSeen_.
        return inner_->DiscardObjectEventRefAsync(reference, eventCode, token);
    }

  private:
    DownloadSimRig& rig_;
    std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> inner_;
};

// The real download operation; after each download, while the item's reference is still alive, the
// camera file's bytes are read back from the simulator for the test to compare.
class RecordingDownloadOperation final : public Canon::Operations::ICanonDownloadOperation {
  public:
    RecordingDownloadOperation(DownloadSimRig& rig,
                               std::shared_ptr<Canon::Operations::ICanonDownloadOperation> inner)
        : rig_(rig), inner_(std::move(inner)) {}

    CanonOperationResult<std::int64_t> DownloadImageAsync(EDSDKLib::EdsRef dirItemRef,
                                                          const Canon::Operations::Results::DirItemInfo& info,
                                                          const std::shared_ptr<CameraListItem>& camera,
                                                          EDSDKLib::EdsProgressCallback progressCallback,
                                                          const CancellationToken& monitorToken,
                                                          const CancellationToken& token,
                                                          std::string* targetPath) override {
        // Counted before the download begins, so one still in progress already holds Stop back.
        // With 3 downloads seen and 2 items released, Stop waits for the third release.
        ++rig_.downloadsSeen_;
        auto result = inner_->DownloadImageAsync(dirItemRef, info, camera, progressCallback, monitorToken,
                                                 token, targetPath);
        // The buffer takes its length from the directory item, and the bytes come from the
        // camera's side, not from the file written to disk. The read is made whether or not the
        // download succeeded, so recorded content is no proof of a successful download.
        std::string content(info.Size(), '\0');
        // This must happen before returning, since the caller may release the item afterwards. A
        // non-zero code records nothing, and Content then reports the missing name.
        if (ReadContentExport()(dirItemRef, 0, content.data(), content.size()) == 0) {
            rig_.RecordContent(info.Name(), std::move(content));
        }
        return result;
    }
    CanonOperationResult<std::int64_t> DownloadFileAsync(
        EDSDKLib::EdsRef dirItemRef, const Canon::Operations::Results::DirItemInfo& info,
        const std::shared_ptr<CameraListItem>& camera, const std::string& fullPath,
        const std::optional<std::string>& progressPath, EDSDKLib::EdsProgressCallback progressCallback,
        const CancellationToken& monitorToken, const CancellationToken& token) override {
        // Downloads made this way are neither counted nor recorded, so Content does not find them.
        return inner_->DownloadFileAsync(dirItemRef, info, camera, fullPath, progressPath, progressCallback,
                                         monitorToken, token);
    }
    CanonOperationResult<> CancelDownloadAsync(EDSDKLib::EdsRef dirItemRef,
                                               const std::shared_ptr<CameraListItem>& camera,
                                               const CancellationToken& token) override {
        return inner_->CancelDownloadAsync(dirItemRef, camera, token);
    }

  private:
    DownloadSimRig& rig_;
    std::shared_ptr<Canon::Operations::ICanonDownloadOperation> inner_;
};

// The log path is built from folder, which is declared before callLog_ and therefore already
// exists here. The constructor only wires objects together; no worker runs until one of the start
// methods is called.
DownloadSimRig::DownloadSimRig() : callLog_(folder.Path() / "calls.jsonl") {
    const auto& loggers = harness.log.Factory();
    // The harness's own monitor is reused, so the harness, the event processor and the download
    // processor all see the same download state.
    monitor = harness.downloadMonitor;
    downloads = std::make_shared<Canon::Events::Download::CanonDownloadQueue>();
    downloadOperation = std::make_shared<Canon::Operations::Impl::CanonDownloadOperation>(
        harness.queue, harness.lifetime, loggers);
    // A notifier separate from harness.eventWaiter: events processed by this rig are announced on
    // this one.
    waiter = std::make_shared<Canon::Events::CanonEventWaiterNotifier>(
        std::make_shared<Canon::Events::CanonEventWaiterFactory>(std::make_shared<Utils::TimerFactory>(),
                                                                 loggers));

    // The processor gets the two wrappers in place of the plain operations; this is what feeds the
    // counters and contents_. downloadOperation itself stays unwrapped, so a test calling it
    // directly bypasses both.
    auto processor = std::make_shared<Canon::Events::Download::CanonDownloadProcessor>(
        downloads, std::make_shared<RecordingDownloadOperation>(*this, downloadOperation),
        std::make_shared<CountingLifecycle>(*this, harness.lifecycle), harness.eventHandlers, monitor,
        loggers);
    downloadWorker =
        std::make_shared<Canon::Events::Download::CanonDownloadWorker>(harness.lifetime, processor, loggers);

    Canon::Events::CanonEventProcessor::Dependencies d;
    d.PendingEvents = harness.pendingEvents;
    d.DirectoryOperation =
        std::make_shared<Canon::Operations::Impl::CanonDirectoryOperation>(harness.queue, loggers);
    d.LifecycleOperation = harness.lifecycle;
    // The dependency is a function that yields the session operation; the lambda holds its own
    // shared pointer to it.
    d.SessionOperation = [session = harness.session] { return session; };
    // The same queue object the download processor was given. This is the hand-over point between
    // the two workers.
    d.DownloadQueue = downloads;
    d.DownloadMonitor = monitor;
    d.StateStore = harness.store;
    d.Publisher = std::make_shared<Canon::Events::CanonNotificationPublisher>(
        std::make_shared<FakeNotificationSink>(journal), loggers);
    d.Observers = {std::make_shared<JournalObserver>(journal)};
    d.WaiterNotifier = waiter;
    eventWorker = std::make_shared<Canon::Events::CanonEventProcessingWorker>(
        harness.lifetime, std::make_shared<Canon::Events::CanonEventProcessor>(std::move(d), loggers),
        loggers);
}

// The counters and contents_ are declared after the workers, so they are destroyed before them.
// Stopping here first keeps a running worker from touching members that are gone.
DownloadSimRig::~DownloadSimRig() {
    Stop();
}

// Passes one count to both the scenario and the opens so that they agree: Start("[]", 2) builds
// two cameras and opens Camera(0) and Camera(1).
void DownloadSimRig::Start(const std::string& faults, int cameras) {
    StartScenario(CameraSimHarness::Scenario(cameras, faults), cameras);
}

// For a scenario written by hand, `cameras` must not exceed the number of cameras the rescan
// finds, because the opening loop indexes the list up to it.
void DownloadSimRig::StartScenario(const std::string& scenarioJson, int cameras) {
    ::setenv("EDSDK_SIM_LOG", callLog_.Path().c_str(), 1);
    harness.LoadScenario(scenarioJson);
    ASSERT_TRUE(harness.StartSdk().IsSuccess());
    const auto rescanned = harness.Rescan();
    ASSERT_TRUE(rescanned.IsSuccess()) << rescanned.Message();
    harness.store->SetCameraList(rescanned.ResultData());
    // Set only once the SDK runs and the list is stored. If an earlier step fails, Stop does
    // nothing and the harness's destructor does the clean-up.
    started_ = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(cameras); ++i) {
        // A failed assertion inside returns from that call alone, so the loop goes on to the next
        // camera and the workers still start.
        OpenWithHandlers(Camera(i));
    }
    // The workers start after the opens, so events raised while opening wait in the pending queue
    // until now.
    eventWorker->StartAsync(CancellationToken::None());
    downloadWorker->StartAsync(CancellationToken::None());
}

void DownloadSimRig::StartWorkers(const std::string& scenarioJson) {
    ::setenv("EDSDK_SIM_LOG", callLog_.Path().c_str(), 1);
    harness.LoadScenario(scenarioJson);
    // Set without any camera opened, so that Stop still halts the workers and clears the store.
    // contexts_ stays empty on this path.
    started_ = true;
    eventWorker->StartAsync(CancellationToken::None());
    downloadWorker->StartAsync(CancellationToken::None());
}

// Registers the handlers before opening the session, so events raised by the open itself already
// have a receiver.
void DownloadSimRig::OpenWithHandlers(const std::shared_ptr<CameraListItem>& camera) {
    auto context = std::make_shared<Canon::Events::CanonEventHandlerContext>(
        camera, static_cast<std::uint32_t>(camera->CameraId()));
    const std::uintptr_t handle =
        CanonEventContextRegistry::Instance().AllocateCameraContext(context, harness.eventHandlers);
    // Remembered before the open is tried, so Stop frees the handle even when the open fails.
    contexts_.push_back(handle);
    camera->ExchangeEventContextHandle(handle);
    auto handlers = harness.eventHandlers;
    // The SDK calls run as one queued operation on the executor. The lambda captures by value,
    // which keeps the camera and the handlers alive while it runs.
    const auto opened = harness.queue->ExecuteOperationAsync(
        [camera, handlers, handle](CanonOperationContext<>& c) {
            using EDSDKLib::EDSDK;
            void* value = CanonEventContextRegistry::ToContext(handle);
            const EDSDKLib::EdsRef ref = camera->CameraReference();
            std::uint32_t error = EDSDK::EdsSetPropertyEventHandler(ref, kEdsPropertyEvent_All,
                                                                    handlers->PropertyEventHandler(), value);
            // Each step runs only if the error so far is zero, so the first failure is the one
            // reported. If this registration returned 5, the state handler and EdsOpenSession
            // would be skipped and Conclude would get 5.
            error = error != 0 ? error
                               : EDSDK::EdsSetObjectEventHandler(ref, kEdsObjectEvent_All,
                                                                 handlers->ObjectEventHandler(), value);
            error = error != 0 ? error
                               : EDSDK::EdsSetCameraStateEventHandler(
                                     ref, kEdsStateEvent_All, handlers->CameraStateEventHandler(), value);
            error = error != 0 ? error : EDSDK::EdsOpenSession(ref);
            c.Message = "handlers and EdsOpenSession";
            return Canon::Operations::Impl::OperationTrace::Conclude(c, error);
        },
        harness.Bound(), "OpenCameraAsync");
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    // Reached only after a successful open; on failure the assertion has already returned and the
    // state is left as it was.
    camera->SetCameraState(CameraListItem::CameraStateType::Opened);
}

void DownloadSimRig::Stop() {
    if (!started_) {
        return;
    }
    // Cleared first, so an explicit Stop followed by the destructor tears down only once.
    started_ = false;
    // A download whose waiters were resolved still gives its item back; the stop must not cut that off.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([this] { return itemsReleased_.load() >= downloadsSeen_.load(); }));
    // A timed-out wait above only records a test failure, so the teardown still goes on from here.
    // Both workers stop before the store closes the sessions they use.
    downloadWorker->StopAsync(harness.Bound());
    eventWorker->StopAsync(harness.Bound());
    harness.store->TerminateAsync(harness.Bound());
    // Contexts go last: the SDK callbacks were registered with these handles, so they must stay
    // resolvable until the sessions are closed. Each is retired before its handle is freed, and
    // one that no longer resolves skips the retiring.
    for (const std::uintptr_t handle : contexts_) {
        if (auto entry = CanonEventContextRegistry::Instance().Resolve(handle); entry && entry->Context) {
            entry->Context->Retire();
        }
        CanonEventContextRegistry::Instance().Free(handle);
    }
    contexts_.clear();
}

std::shared_ptr<CameraListItem> DownloadSimRig::Camera(std::size_t index) const {
    // Needs a list in the store, and reads the current one at each call. After another rescan is
    // stored, the same index may mean a different camera object.
    return (*harness.store->GetCameraList())[index];
}

void DownloadSimRig::Control(const std::string& actionJson) {
    // A refused action fails the test but returns only from this method, so the caller's next line
    // still runs.
    ASSERT_EQ(harness.simulator.Control(actionJson), 0U) << actionJson;
}

std::vector<std::uint64_t> DownloadSimRig::DownloadSizes() const {
    std::vector<std::uint64_t> sizes;
    // A file fetched in several blocks gives one size per EdsDownload call, not one per file.
    for (const auto& line : callLog_.Read()) {
        if (line.Fn != "EdsDownload") {
            continue;
        }
        // "args":{"ref":..,"size":<bytes>,"stream":..}
        const std::size_t size = line.Line.find("\"size\":");
        if (size != std::string::npos) {
            // The searched key, with its quotes and colon, is 7 characters long, so parsing starts
            // at the first digit and stops at the comma: "size":4096, gives 4096. A line without
            // the key adds nothing.
            sizes.push_back(std::strtoull(line.Line.c_str() + size + 7, nullptr, 10));
        }
    }
    return sizes;
}

std::size_t DownloadSimRig::CallCount(const std::string& fn) const {
    std::size_t count = 0;
    for (const auto& call : callLog_.Calls()) {
        // Names must match exactly, and the count covers the whole log, including calls made
        // during start-up.
        count += call == fn ? 1 : 0;
    }
    return count;
}

void DownloadSimRig::RecordContent(const std::string& name, std::string content) {
    // Recording happens on the downloading side while the test thread may be reading, hence the
    // lock. A repeated name is appended, not replaced.
    std::lock_guard lock(contentMutex_);
    contents_.emplace_back(name, std::move(content));
}

std::string DownloadSimRig::Content(const std::string& cameraFileName) const {
    std::lock_guard lock(contentMutex_);
    // Searched from the newest entry back: if the same name was downloaded twice, the second
    // download's bytes are returned.
    for (auto it = contents_.rbegin(); it != contents_.rend(); ++it) {
        if (it->first == cameraFileName) {
            return it->second;
        }
    }
    // Marks the test as failed without stopping it. The empty string returned next is also what a
    // zero-length file would give, so the failure is what tells them apart.
    ADD_FAILURE() << "no content recorded for " << cameraFileName;
    return {};
}

bool DownloadSimRig::Logged(const std::string& message) const {
    return harness.log.CountOf(message) > 0;
}

}  // namespace Lumiqhost::Canon::Testing
