#pragma once

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Infrastructure/Command/CommandHandlerFactory.hpp"
#include "server/Infrastructure/Command/CommandHandlerRegistry.hpp"

namespace Lumiqhost::Command {

// The command handlers of the process, each serving one request type. A request type without a handler
// here is answered by the executor's "No handler found for command type ..." error. Called while the
// pipeline is assembled.
class GeneratedCommandHandlers {
  public:
    // Adds a maker of each handler, every one a new instance per command.
    static void AddGeneratedHandlers(Infrastructure::Command::CommandHandlerFactory& factory,
                                     const CommandHandlerServices& services);
    // The pairs of request type and handler type of the same handlers.
    static Infrastructure::Command::CommandHandlerRegistry BuildGeneratedCommandHandlerRegistry();
};

}  // namespace Lumiqhost::Command
