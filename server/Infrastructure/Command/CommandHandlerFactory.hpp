#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "server/Infrastructure/Command/ICommandHandler.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Makes command handlers by handler type: each call gives a new instance that belongs to one command
// (its scope) and is destroyed with it, together with everything it made. Filled while the pipeline is
// assembled, read-only afterwards; CreateHandler may then be called from any thread.
class CommandHandlerFactory {
  public:
    using Creator = std::function<std::unique_ptr<ICommandHandler>()>;

    // Throws std::logic_error "Handler type registered twice." for a type already added.
    void Add(std::type_index handlerType, Creator creator);

    // A new handler of the type, or nullptr when the type was never added.
    std::unique_ptr<ICommandHandler> CreateHandler(std::type_index handlerType) const;

  private:
    std::unordered_map<std::type_index, Creator> creators_;
};

}  // namespace Lumiqhost::Infrastructure::Command
