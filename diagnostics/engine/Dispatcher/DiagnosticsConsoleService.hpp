#pragma once

#include <memory>
#include <string_view>

#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsInitializer.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsRequestReader.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {

// The worker of run mode 3, on a thread of its own (the start-up's first line excepted: that is the
// worker's start-up step, on the thread that starts it): the start-up, then one request at a time (read,
// dispatch to the end, read the next) until the input ends ("EOF on stdin, shutting down"), a stop is
// requested (the lifetime's StopRequested, or the worker's own stop token) or something fails; then it
// asks the host to stop. Lines that come after the stop request are neither read nor answered. A failed SDK
// start asks for the stop at once. A cancellation while stopping is logged at Debug, any other failure of the
// loop at Critical; neither leaves the body. A failure thrown by the start-up itself ends the body with that
// failure (the host logs it and stops).
class DiagnosticsConsoleService final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Dispatcher.DiagnosticsConsoleService";

    DiagnosticsConsoleService(std::shared_ptr<Protocol::IDiagnosticsRequestReader> reader,
                              std::shared_ptr<DiagnosticsDispatcher> dispatcher,
                              std::shared_ptr<DiagnosticsInitializer> initializer,
                              std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime,
                              Lumiq::Log::Logger logger);

  protected:
    void StartUp() override;
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& workerToken) override;

  private:
    void ReadAndDispatch(const Lumiq::Coord::CancellationToken& stoppingToken);

    const std::shared_ptr<Protocol::IDiagnosticsRequestReader> reader_;
    const std::shared_ptr<DiagnosticsDispatcher> dispatcher_;
    const std::shared_ptr<DiagnosticsInitializer> initializer_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Diagnostics::Dispatcher
