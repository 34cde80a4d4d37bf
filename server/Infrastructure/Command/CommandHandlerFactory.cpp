/*
 * Keeps one maker function per handler type and runs it anew for each handler requested.
 */
#include "server/Infrastructure/Command/CommandHandlerFactory.hpp"

#include <stdexcept>

namespace Lumiqhost::Infrastructure::Command {

void CommandHandlerFactory::Add(std::type_index handlerType, Creator creator) {
    // A repeated type leaves the first creator in place and throws.
    if (!creators_.emplace(handlerType, std::move(creator)).second) {
        throw std::logic_error("Handler type registered twice.");
    }
}

std::unique_ptr<ICommandHandler> CommandHandlerFactory::CreateHandler(std::type_index handlerType) const {
    auto it = creators_.find(handlerType);
    if (it == creators_.end()) {
        return nullptr;
    }
    // An empty Creator would throw std::bad_function_call here, not in Add.
    return it->second();
}

}  // namespace Lumiqhost::Infrastructure::Command
