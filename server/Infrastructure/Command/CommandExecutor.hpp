#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "server/Infrastructure/Command/CommandHandlerFactory.hpp"
#include "server/Infrastructure/Command/CommandHandlerRegistry.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Finds the handler type of a request in the registry, makes a new handler from the factory for this
// command (its scope), runs it and destroys it, however the command ends. Trace lines are built only
// when Trace is enabled. Holds no mutable state; see ICommandExecutor for threads and errors.
class CommandExecutor final : public ICommandExecutor {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Infrastructure.Command.CommandExecutor";

    CommandExecutor(std::shared_ptr<const CommandHandlerFactory> handlers,
                    std::shared_ptr<const CommandHandlerRegistry> registry, Lumiq::Log::Logger logger);

    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> ExecuteAsync(
        const LumiqServerApi::Abstraction::IMessage& request,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<const CommandHandlerFactory> handlers_;
    const std::shared_ptr<const CommandHandlerRegistry> registry_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Infrastructure::Command
