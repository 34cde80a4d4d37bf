#pragma once

#include <cstddef>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Lumiqhost::Infrastructure::Command {

// One pair of the registry: a request type and the type of its handler, with the handler's full name
// for log lines.
struct CommandHandlerRegistration {
    std::type_index requestType;
    std::type_index handlerType;
    std::string handlerFullName;
};

// Which handler type serves which request type. Fixed at construction and read-only afterwards, so any
// thread may look up at any time. The constructor throws std::logic_error "Request type of <handler full
// name> registered twice." when two pairs share a request type.
class CommandHandlerRegistry {
  public:
    explicit CommandHandlerRegistry(const std::vector<CommandHandlerRegistration>& registrations);

    // The pair for the request type, or nullptr.
    const CommandHandlerRegistration* TryGetHandlerType(std::type_index requestType) const;
    std::size_t Count() const noexcept { return map_.size(); }

  private:
    std::unordered_map<std::type_index, CommandHandlerRegistration> map_;
};

}  // namespace Lumiqhost::Infrastructure::Command
