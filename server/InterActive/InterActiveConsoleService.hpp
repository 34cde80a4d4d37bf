#pragma once

#include <functional>
#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "base/host/BackgroundWorker.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/util/CancellableConsoleReader.hpp"
#include "server/InterActive/InterActiveCommandExecutor.hpp"

namespace Lumiqhost::InterActive {

// The interactive console: a hosted worker that reads commands from an input descriptor (standard input
// in the program), one line at a time, and runs each through the InterActiveCommandExecutor, awaiting it
// before the next line is read. Outcomes go only to the log: "Command {Command} executed with result:
// {Result}" for each answer, and at Debug the Message of a failed one.
//
// The executor and the line reader are resolved when the console starts (the command pipeline is made
// after the console is registered). Blank lines are skipped without a log line. An over-long line is
// logged at Error and skipped. A command that throws is logged at Error "Command {Command} failed." with
// the exception, and the loop goes on. The stop token ends the console, waiting read or running command,
// with "Stopping signal received, exiting Interactive Console."; the end of the input ends it with
// "Standard input closed; interactive console stopped." and stops nothing else: the host and the socket
// server go on. A failing read of the input ends the worker with that failure.
//
// Threads: the start line is the start-up step, on the thread that starts the worker; the body runs on
// the worker's own thread. The descriptor is not owned and not changed.
class InterActiveConsoleService final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.InterActiveConsoleService";

    struct Parts {
        std::shared_ptr<InterActiveCommandExecutor> Executor;
        std::shared_ptr<const Utils::CancellableConsoleReader> Reader;
    };
    // Called once, on the worker's thread, when the console starts.
    using PartsResolver = std::function<Parts()>;

    InterActiveConsoleService(PartsResolver resolveParts, int inputFd,
                              const Lumiq::Log::LoggerFactory& loggers);

  protected:
    void StartUp() override;
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    // Runs one typed line; false when the stop token ended it.
    bool RunLine(InterActiveCommandExecutor& executor, const std::string& line,
                 const Lumiq::Coord::CancellationToken& stoppingToken);

    const PartsResolver resolveParts_;
    const int inputFd_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::InterActive
