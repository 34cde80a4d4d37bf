#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/host/IHostedService.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/ICanonSdkShutdownSequence.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoop.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Canon {

// The process shutdown's SDK stop. Registered last among the camera workers, so the host stops it first,
// while the executor and the main loop still run: its stop step runs the shutdown sequence (trigger
// HostShutdown) bounded by SdkShutdownTimeoutSeconds (read at each stop; 0 or less skips the sequence),
// then, whatever happened, writes the outcome line and releases the main loop (RequestStop). The outcome
// is one of "completed", "failed", "timed out", "skipped (disabled)", "threw"; a cancellation raised
// once the limit (or the host's deadline) fired counts as "timed out". StopAsync never throws. Called on
// the host's thread; no state between calls.
class CanonSdkShutdownService final : public Lumiq::Host::IHostedService {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonSdkShutdownService";

    CanonSdkShutdownService(std::shared_ptr<ICanonSdkShutdownSequence> sequence,
                            std::shared_ptr<Infrastructure::MainLoop::IMainLoop> mainLoop,
                            std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
                            const Lumiq::Log::LoggerFactory& loggerFactory);

    std::string Name() const override { return "CanonSdkShutdownService"; }
    void StartAsync(const Lumiq::Coord::CancellationToken& token) override;
    void StopAsync(const Lumiq::Coord::CancellationToken& token) override;

    std::chrono::seconds ShutdownTimeout() const noexcept;

  private:
    std::string RunSequenceWithLimit(const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ICanonSdkShutdownSequence> sequence_;
    const std::shared_ptr<Infrastructure::MainLoop::IMainLoop> mainLoop_;
    const std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon
