#pragma once

#include <memory>
#include <string>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/ICanonProcessAbort.hpp"
#include "sdk/Canon/IProcessTerminator.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Canon {

// The process abort (see ICanonProcessAbort). With an abort grace above zero (EdsdkWatchdogAbortGraceSeconds,
// read at each abort) it asks the host to stop and blocks the calling thread until the host reports it
// stopped, for at most the grace; then, whatever happened, the terminator ends the process. Every Warning
// line goes through a guarded call, and a failure while waiting is logged and never stops the abort.
// Stateless; one shared instance; any thread.
class CanonProcessAbort final : public ICanonProcessAbort {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonProcessAbort";

    CanonProcessAbort(std::shared_ptr<IProcessTerminator> terminator,
                      std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                      std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration,
                      const Lumiq::Log::LoggerFactory& loggerFactory);

    [[noreturn]] void Abort(const std::string& reason) override;

  private:
    void WaitForCleanStop();

    const std::shared_ptr<IProcessTerminator> terminator_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::shared_ptr<const Configuration::ILumiqServerConfiguration> configuration_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon
