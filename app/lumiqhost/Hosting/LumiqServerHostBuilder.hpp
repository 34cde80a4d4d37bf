#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/lumiqhost/Configuration/HostConfiguration.hpp"
#include "app/lumiqhost/Configuration/HostConfigurationBuilder.hpp"
#include "app/lumiqhost/Hosting/DiagnosticsModeRegistration.hpp"
#include "app/lumiqhost/Hosting/LumiqServerServices.hpp"
#include "base/host/Host.hpp"
#include "base/host/IHostedService.hpp"
#include "base/host/SignalThread.hpp"

namespace Lumiqhost::Hosting {

// A built host: the services, the hosted workers and the signal thread that turns SIGINT and SIGTERM
// into a stop request (the builder's, when it started one, else one of its own). Destroying it disposes
// everything: the signal thread first, then the host, then the services in the reverse order of their
// registration. Made and run on the process main thread.
class LumiqServerHost {
  public:
    LumiqServerHost(std::unique_ptr<LumiqServerServices> services, std::chrono::nanoseconds stopTimeout,
                    std::unique_ptr<Lumiq::Host::SignalThread> signalThread = nullptr);
    ~LumiqServerHost();

    LumiqServerHost(const LumiqServerHost&) = delete;
    LumiqServerHost& operator=(const LumiqServerHost&) = delete;

    LumiqServerServices& Services() noexcept { return *services_; }
    Lumiq::Host::Host& Host() noexcept { return *host_; }
    std::chrono::nanoseconds StopTimeout() const noexcept { return stopTimeout_; }

    // True when no hosted worker's thread is still running.
    bool AllWorkersEnded() const;

  private:
    std::unique_ptr<LumiqServerServices> services_;
    const std::chrono::nanoseconds stopTimeout_;
    std::unique_ptr<Lumiq::Host::Host> host_;
    std::unique_ptr<Lumiq::Host::SignalThread> signalThread_;
};

// Collects the registrations of the process: the host configuration from the process arguments, the
// service instances and the hosted workers in start order. Used on the process main thread only.
class LumiqServerHostBuilder {
  public:
    explicit LumiqServerHostBuilder(const Configuration::HostConfigurationSources& sources);

    const Configuration::HostConfiguration& HostConfiguration() const noexcept { return configuration_; }
    LumiqServerServices& Services() noexcept { return *services_; }

    // The diagnostics engine's part of the assembly (empty unless the program hands one in).
    const DiagnosticsModeRegistration& Diagnostics() const noexcept { return diagnostics_; }
    void SetDiagnostics(DiagnosticsModeRegistration diagnostics) { diagnostics_ = std::move(diagnostics); }

    // Adds a hosted worker at the end of the start order, unless a worker of the same class is already
    // there.
    void AddHostedService(std::shared_ptr<Lumiq::Host::IHostedService> service);

    // The host's stop deadline: every worker's stop together; max(30 s, SDK shutdown limit + 15 s).
    std::chrono::nanoseconds StopTimeout() const;

    // Starts the signal thread over the lifetime once the logger factory is set, so that SIGINT and SIGTERM
    // are taken (as a stop request) while the services are made, some of which read files; once only.
    void StartSignalThread();

    // Hands the services and the signal thread to the host; the builder is empty afterwards.
    std::unique_ptr<LumiqServerHost> Build();

  private:
    Configuration::HostConfiguration configuration_;
    std::unique_ptr<LumiqServerServices> services_;
    DiagnosticsModeRegistration diagnostics_;
    std::unique_ptr<Lumiq::Host::SignalThread> signalThread_;
};

}  // namespace Lumiqhost::Hosting
