/*
 * Runs the console request loop as a background worker: start-up first, then read, dispatch and
 * read again, with one linked stop token handed to each step. The initializer has to succeed
 * before the reader is used, because the handlers rely on the SDK start and camera state it sets
 * up. End of input, a stop and a logged loop failure all meet at the same StopApplication call.
 */
#include "diagnostics/engine/Dispatcher/DiagnosticsConsoleService.hpp"

#include <stdexcept>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "diagnostics/engine/Services/FrontEndStopping.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {

DiagnosticsConsoleService::DiagnosticsConsoleService(
    std::shared_ptr<Protocol::IDiagnosticsRequestReader> reader,
    std::shared_ptr<DiagnosticsDispatcher> dispatcher, std::shared_ptr<DiagnosticsInitializer> initializer,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime, Lumiq::Log::Logger logger)
    : BackgroundWorker("DiagnosticsConsoleService"),
      reader_(std::move(reader)),
      dispatcher_(std::move(dispatcher)),
      initializer_(std::move(initializer)),
      lifetime_(std::move(lifetime)),
      logger_(std::move(logger)) {
    // Tests the members, not the parameters: those were moved from above and are null by now.
    if (!reader_ || !dispatcher_ || !initializer_ || !lifetime_) {
        throw std::invalid_argument(
            "DiagnosticsConsoleService needs its reader, dispatcher, initializer and lifetime.");
    }
}

void DiagnosticsConsoleService::StartUp() {
    initializer_->EmitStartLine();
}

void DiagnosticsConsoleService::ExecuteAsync(const Lumiq::Coord::CancellationToken& workerToken) {
    // The host stops this worker only after the SDK shutdown; reading and dispatching end at the stop
    // request already, so no request reaches an SDK that is shutting down.
    const auto stopping = Services::FrontEndStopping::Link(workerToken, *lifetime_);
    const Lumiq::Coord::CancellationToken stoppingToken = stopping.Token();
    // The second test matters because the initializer swallows a cancellation during the auto-open
    // and still returns true. Without it the loop would start reading although a stop was
    // requested.
    if (!initializer_->InitializeAsync(stoppingToken) || stoppingToken.IsCancellationRequested()) {
        lifetime_->StopApplication();
        return;
    }
    try {
        ReadAndDispatch(stoppingToken);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // The token tells a requested stop from a stray cancellation. A handler cancelled for its
        // own reasons normally never gets here, as the dispatcher answers it with an error and the
        // loop goes on.
        if (stoppingToken.IsCancellationRequested()) {
            logger_.Debug("Stopping signal received, exiting diagnostics console service");
        } else {
            logger_.Critical(std::current_exception(),
                             "Unexpected error in diagnostics console service, shutting down");
        }
    } catch (...) {
        logger_.Critical(std::current_exception(),
                         "Unexpected error in diagnostics console service, shutting down");
    }
    lifetime_->StopApplication();
}

void DiagnosticsConsoleService::ReadAndDispatch(const Lumiq::Coord::CancellationToken& stoppingToken) {
    while (true) {
        const auto request = reader_->ReadNextRequestAsync(stoppingToken);
        // An empty result means the input has ended; it is not a request to skip.
        if (!request) {
            logger_.Information("EOF on stdin, shutting down");
            return;
        }
        dispatcher_->DispatchAsync(*request, stoppingToken);
        // Checked after the dispatch, so a handler that finished despite the stop keeps its
        // answer, but no further line is read.
        if (stoppingToken.IsCancellationRequested()) {
            return;
        }
    }
}

}  // namespace Lumiqhost::Diagnostics::Dispatcher
