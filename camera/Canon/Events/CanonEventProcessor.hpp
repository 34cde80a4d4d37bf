#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadQueue.hpp"
#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "camera/Canon/Events/ICanonEventProcessor.hpp"
#include "camera/Canon/Events/ICanonNotificationPublisher.hpp"
#include "camera/Canon/Events/Pending/CanonDownloadProgressPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonPropertyPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonStatePendingEvent.hpp"
#include "camera/Canon/Events/Pending/ICanonPendingEventQueue.hpp"
#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"

namespace Lumiqhost::Canon::Events {

// The process's event processor (see ICanonEventProcessor). Per record: logs it, acts on it (a new file
// becomes a download item that takes over the record's SDK reference; every other object reference is
// released; a camera that shut down is cleared, marked removed and the client told; a camera about to
// sleep is kept awake; power-zoom information is stored; movie progress is appended to its file), then
// calls the observers whose mask matches, in order (the waiter notifier last). An observer that throws
// is logged and the others still run. Only the processing thread calls it. The session operation is
// resolved through `sessionProvider` on first use (it depends on the processing's own waiter).
class CanonEventProcessor final : public ICanonEventProcessor {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.CanonEventProcessor";
    using SessionProvider = std::function<std::shared_ptr<Operations::ICanonSessionOperation>()>;

    struct Dependencies {
        std::shared_ptr<Pending::ICanonPendingEventQueue> PendingEvents;
        std::shared_ptr<Operations::ICanonDirectoryOperation> DirectoryOperation;
        std::shared_ptr<Operations::ICanonSdkLifecycleOperation> LifecycleOperation;
        SessionProvider SessionOperation;
        std::shared_ptr<Download::ICanonDownloadQueue> DownloadQueue;
        std::shared_ptr<Download::ICanonDownloadMonitor> DownloadMonitor;
        std::shared_ptr<State::ICanonStateStore> StateStore;
        std::shared_ptr<ICanonNotificationPublisher> Publisher;
        // The registered observers, in registration order; the waiter notifier is appended last.
        std::vector<std::shared_ptr<ICanonEventObserver>> Observers;
        std::shared_ptr<ICanonEventObserver> WaiterNotifier;
    };

    CanonEventProcessor(Dependencies dependencies, const Lumiq::Log::LoggerFactory& loggerFactory);

    void ProcessPendingEventsAsync(const Lumiq::Coord::CancellationToken& token) override;
    void ProcessEventAsync(const Pending::ICanonPendingEvent& record,
                           const Lumiq::Coord::CancellationToken& token);

  private:
    void ProcessPropertyEventAsync(const Pending::CanonPropertyPendingEvent& record,
                                   const Lumiq::Coord::CancellationToken& token);
    void ProcessObjectEventAsync(const Pending::CanonObjectPendingEvent& record,
                                 const Lumiq::Coord::CancellationToken& token);
    void ProcessStateEventAsync(const Pending::CanonStatePendingEvent& record,
                                const Lumiq::Coord::CancellationToken& token);
    void ProcessDownloadProgressEventAsync(const Pending::CanonDownloadProgressPendingEvent& record,
                                           const Lumiq::Coord::CancellationToken& token);
    void ReleaseObjectRefAsync(EDSDKLib::EdsRef objectRef, std::uint32_t camIndex, std::uint32_t eventCode,
                               const Lumiq::Coord::CancellationToken& token);
    void NotifyObservers(const Values::Event::CanonEventArgs& eventArgs,
                         const std::shared_ptr<State::CameraListItem>& camera);
    std::shared_ptr<Operations::ICanonSessionOperation> Session();

    Dependencies dependencies_;
    const Lumiq::Log::Logger logger_;
    std::once_flag sessionResolved_;
    std::shared_ptr<Operations::ICanonSessionOperation> session_;  // set once under sessionResolved_
};

}  // namespace Lumiqhost::Canon::Events
