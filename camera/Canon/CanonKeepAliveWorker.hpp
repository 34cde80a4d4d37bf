#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/host/BackgroundWorker.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Canon {

// Keeps the open cameras awake: every CameraKeepAliveIntervalSeconds (read once at start; 0 or less turns
// it off) it walks the store's current camera list, in order, and asks each camera that is not
// invalidated and is Opened to extend its shut-down timer, one at a time, each bounded by the
// per-camera limit. The first walk comes one interval after start. A failed or timed-out camera is
// logged and the next one follows; a timed-out command stays queued and may still run. The stop token
// ends the walk before the next camera. Reading the interval and its start line are the start-up step,
// on the thread that starts the worker; the rest runs on its own thread ("CanonKeepAliveWorker"). Must
// be owned by a std::shared_ptr (BackgroundWorker).
class CanonKeepAliveWorker final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonKeepAliveWorker";
    static constexpr const char* kThreadName = "CanonKeepAliveWorker";
    static constexpr std::chrono::milliseconds kDefaultCameraTimeout{5000};

    CanonKeepAliveWorker(std::shared_ptr<State::ICanonStateStore> stateStore,
                         std::shared_ptr<Operations::ICanonSessionOperation> sessionOperation,
                         std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
                         const Lumiq::Log::LoggerFactory& loggerFactory,
                         std::chrono::milliseconds cameraTimeout = kDefaultCameraTimeout);

  protected:
    void StartUp() override;
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    void SendToOpenCamerasAsync(const Lumiq::Coord::CancellationToken& stoppingToken);
    void SendKeepAliveAsync(const std::shared_ptr<State::CameraListItem>& camera,
                            const Lumiq::Coord::CancellationToken& stoppingToken);

    const std::shared_ptr<State::ICanonStateStore> stateStore_;
    const std::shared_ptr<Operations::ICanonSessionOperation> sessionOperation_;
    const std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration_;
    const Lumiq::Log::Logger logger_;
    const std::chrono::milliseconds cameraTimeout_;
    // Read by the start-up step, before the worker's thread starts; only read after that.
    std::int32_t intervalSeconds_ = 0;
};

}  // namespace Lumiqhost::Canon
