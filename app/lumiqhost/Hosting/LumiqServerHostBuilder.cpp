/*
 * Gathers the process's services and workers in a builder, then moves them into a host that runs
 * them and takes them down in a fixed order. The lifetime exists from the builder's construction,
 * but the logger factory must be set before the signal thread can start or the host can be built.
 * Build() empties the builder, and the null services pointer it leaves behind is what makes a
 * second call throw.
 */
#include "app/lumiqhost/Hosting/LumiqServerHostBuilder.hpp"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "base/host/BackgroundWorker.hpp"

namespace Lumiqhost::Hosting {

namespace {

constexpr auto kMinimumStopTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeoutBeyondSdkShutdown = std::chrono::seconds(15);

std::unique_ptr<Lumiq::Host::SignalThread> MakeSignalThread(const LumiqServerServices& services) {
    return std::make_unique<Lumiq::Host::SignalThread>(
        services.Lifetime, services.LoggerFactory->CreateLogger("Lumiq.Host.SignalThread"));
}

}  // namespace

// Workers are handed over in list order, once, so one added to HostedServices after this point
// never reaches the host. A signal thread passed in is kept; a new one is made only when there is
// none.
LumiqServerHost::LumiqServerHost(std::unique_ptr<LumiqServerServices> services,
                                 std::chrono::nanoseconds stopTimeout,
                                 std::unique_ptr<Lumiq::Host::SignalThread> signalThread)
    : services_(std::move(services)), stopTimeout_(stopTimeout), signalThread_(std::move(signalThread)) {
    host_ = std::make_unique<Lumiq::Host::Host>(
        services_->Lifetime, services_->LoggerFactory->CreateLogger("Lumiq.Host.Host"), stopTimeout_);
    for (const auto& service : services_->HostedServices) {
        host_->AddHostedService(service);
    }
    if (!signalThread_) {
        signalThread_ = MakeSignalThread(*services_);
    }
}

LumiqServerHost::~LumiqServerHost() {
    signalThread_.reset();
    host_.reset();
    // After the SDK shutdown: the session operation frees its callback contexts, so a late callback finds
    // nothing.
    if (services_->Camera.SessionOperation) {
        services_->Camera.SessionOperation->Dispose();
    }
    services_.reset();
}

// A service that is not a BackgroundWorker has no thread to ask about and counts as ended. With no
// services at all the result is true.
bool LumiqServerHost::AllWorkersEnded() const {
    return std::all_of(
        services_->HostedServices.begin(), services_->HostedServices.end(), [](const auto& service) {
            const auto* worker = dynamic_cast<const Lumiq::Host::BackgroundWorker*>(service.get());
            return worker == nullptr || !worker->IsRunning();
        });
}

LumiqServerHostBuilder::LumiqServerHostBuilder(const Configuration::HostConfigurationSources& sources)
    : configuration_(Configuration::HostConfigurationBuilder::CreateDefault(sources)),
      services_(std::make_unique<LumiqServerServices>()) {
    services_->Lifetime = std::make_shared<Lumiq::Host::ApplicationLifetime>();
}

void LumiqServerHostBuilder::AddHostedService(std::shared_ptr<Lumiq::Host::IHostedService> service) {
    if (!service) {
        throw std::invalid_argument("A hosted worker must not be null.");
    }
    auto& services = services_->HostedServices;
    const Lumiq::Host::IHostedService& added = *service;
    // typeid on the dereferenced pointers compares the actual classes, so a derived class counts
    // as different from its base. A second object of the same class is dropped silently and the
    // first stays.
    const bool present = std::any_of(services.begin(), services.end(), [&added](const auto& existing) {
        return typeid(*existing) == typeid(added);
    });
    if (!present) {
        services.push_back(std::move(service));
    }
}

// Examples: a limit of 60 s gives 60 + 15 = 75 s; 10 s gives 25 s, raised to 30 s. A negative
// limit counts as 0 and missing settings do too, so both give 30 s.
std::chrono::nanoseconds LumiqServerHostBuilder::StopTimeout() const {
    const std::int32_t sdkShutdownSeconds =
        services_->Settings ? services_->Settings->SdkShutdownTimeoutSeconds() : 0;
    const std::chrono::nanoseconds beyondSdk =
        std::chrono::seconds(std::max<std::int64_t>(sdkShutdownSeconds, 0)) + kStopTimeoutBeyondSdkShutdown;
    return std::max<std::chrono::nanoseconds>(kMinimumStopTimeout, beyondSdk);
}

void LumiqServerHostBuilder::StartSignalThread() {
    if (!services_ || !services_->LoggerFactory) {
        throw std::logic_error("The signal thread starts after the logging set-up.");
    }
    // A repeated call keeps the running thread.
    if (!signalThread_) {
        signalThread_ = MakeSignalThread(*services_);
    }
}

std::unique_ptr<LumiqServerHost> LumiqServerHostBuilder::Build() {
    if (!services_ || !services_->LoggerFactory) {
        throw std::logic_error("The host is built once, after the logging set-up.");
    }
    // Worked out before the move below, because StopTimeout() reads the settings through
    // services_.
    const std::chrono::nanoseconds stopTimeout = StopTimeout();
    return std::make_unique<LumiqServerHost>(std::move(services_), stopTimeout, std::move(signalThread_));
}

}  // namespace Lumiqhost::Hosting
