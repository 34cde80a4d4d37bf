/*
 * Builds a lookup table from request type to handler registration, refusing a second handler for
 * the same request type.
 */
#include "server/Infrastructure/Command/CommandHandlerRegistry.hpp"

#include <stdexcept>
#include <string>

namespace Lumiqhost::Infrastructure::Command {

CommandHandlerRegistry::CommandHandlerRegistry(const std::vector<CommandHandlerRegistration>& registrations) {
    for (const CommandHandlerRegistration& registration : registrations) {
        if (!map_.emplace(registration.requestType, registration).second) {
            throw std::logic_error("Request type of " + std::string(registration.handlerFullName) +
                                   " registered twice.");
        }
    }
}

const CommandHandlerRegistration* CommandHandlerRegistry::TryGetHandlerType(
    std::type_index requestType) const {
    auto it = map_.find(requestType);
    // The pointer leads into map_, which does not change after construction, so it stays valid as
    // long as the registry lives.
    return it == map_.end() ? nullptr : &it->second;
}

}  // namespace Lumiqhost::Infrastructure::Command
