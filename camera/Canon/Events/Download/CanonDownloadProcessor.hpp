#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadProcessor.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadQueue.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/Operations/ICanonDownloadOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The process's download processor (see ICanonDownloadProcessor). For each item: reports the start to
// the monitor, has the download operation choose the target and transfer the file, reports the end
// (a failure whose monitor token was cancelled as a cancellation, with the bytes written so far), runs
// the camera's pending clean-up after a success only, and gives the item's directory-item reference
// back, unless the loop's token is cancelled by then. Downloads never overlap. Only the loop's thread
// calls it; it owns no state of its own.
class CanonDownloadProcessor final : public ICanonDownloadProcessor {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.Download.CanonDownloadProcessor";

    CanonDownloadProcessor(std::shared_ptr<ICanonDownloadQueue> queue,
                           std::shared_ptr<Operations::ICanonDownloadOperation> downloadOperation,
                           std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycleOperation,
                           std::shared_ptr<ICanonEventHandlers> eventHandlers,
                           std::shared_ptr<ICanonDownloadMonitor> monitor,
                           const Lumiq::Log::LoggerFactory& loggerFactory);

    void ProcessDownloadsAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    void ProcessDownloadAsync(const CanonDownloadItem& item, const Lumiq::Coord::CancellationToken& token);
    void ReleaseDirItemRefAsync(const CanonDownloadItem& item, const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ICanonDownloadQueue> queue_;
    const std::shared_ptr<Operations::ICanonDownloadOperation> downloadOperation_;
    const std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycleOperation_;
    const std::shared_ptr<ICanonEventHandlers> eventHandlers_;
    const std::shared_ptr<ICanonDownloadMonitor> monitor_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Events::Download
