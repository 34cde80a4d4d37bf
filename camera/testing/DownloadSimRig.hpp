#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/Canon/Events/CanonEventProcessingWorker.hpp"
#include "camera/Canon/Events/CanonEventProcessor.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/Canon/Events/Download/CanonDownloadWorker.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "testing/Journal.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Testing {

// The whole road of a camera file over the simulator: the camera harness (main loop pumping the SDK's
// events, executor, queue, lifecycle, store, callbacks) plus the event processing worker and the
// download worker with the real processor, monitor, queue, directory and download operations. A
// journal records, in order, each notification sent ("notify <reason>") and each observed state or
// object event ("observe 0x<code>"); each downloaded item's content is read back from the simulator
// while its reference is still alive (Content).
//
// Start loads the scenario, starts the SDK, rescans, opens every camera with the three event handlers
// registered (a small stand-in for the session open) and starts both workers; the destructor stops the
// workers, closes the sessions and lets the harness terminate the SDK. Test thread only.
class DownloadSimRig {
  public:
    DownloadSimRig();
    ~DownloadSimRig();
    DownloadSimRig(const DownloadSimRig&) = delete;
    DownloadSimRig& operator=(const DownloadSimRig&) = delete;

    void Start(const std::string& faults = "[]", int cameras = 1);
    // The same over a whole scenario of `cameras` cameras.
    void StartScenario(const std::string& scenarioJson, int cameras = 1);
    // Loads `scenarioJson` and starts both workers only: the SDK start, the rescan and the opens are the
    // test's (the command handlers make them).
    void StartWorkers(const std::string& scenarioJson);
    // Stops the workers, closes the sessions and gives every reference back; what is left alive after is
    // the simulator's count of live objects.
    void Stop();

    std::shared_ptr<Canon::State::CameraListItem> Camera(std::size_t index = 0) const;
    void Control(const std::string& actionJson);
    // The sizes of the EdsDownload calls in the call log, in order.
    std::vector<std::uint64_t> DownloadSizes() const;
    std::size_t CallCount(const std::string& fn) const;
    // The bytes of the latest downloaded camera file of that name, read from the simulator before the
    // item was released.
    std::string Content(const std::string& cameraFileName) const;
    std::vector<std::string> Journaled() const { return journal->Entries(); }
    bool Logged(const std::string& message) const;

    CameraSimHarness harness;
    Lumiq::Testing::TempDirectory folder;
    std::shared_ptr<Lumiq::Testing::Journal> journal = std::make_shared<Lumiq::Testing::Journal>();
    std::shared_ptr<Canon::Events::Download::CanonDownloadMonitor> monitor;
    std::shared_ptr<Canon::Events::Download::CanonDownloadQueue> downloads;
    std::shared_ptr<Canon::Operations::Impl::CanonDownloadOperation> downloadOperation;
    std::shared_ptr<Canon::Events::CanonEventWaiterNotifier> waiter;
    std::shared_ptr<Canon::Events::Download::CanonDownloadWorker> downloadWorker;
    std::shared_ptr<Canon::Events::CanonEventProcessingWorker> eventWorker;

  private:
    friend class RecordingDownloadOperation;
    friend class CountingLifecycle;
    void OpenWithHandlers(const std::shared_ptr<Canon::State::CameraListItem>& camera);
    void RecordContent(const std::string& name, std::string content);

    Lumiq::Testing::SimCallLogFile callLog_;
    bool started_ = false;
    std::atomic<int> downloadsSeen_{0};
    std::atomic<int> itemsReleased_{0};
    std::vector<std::uintptr_t> contexts_;
    mutable std::mutex contentMutex_;
    std::vector<std::pair<std::string, std::string>> contents_;  // guarded by contentMutex_
};

}  // namespace Lumiqhost::Canon::Testing
