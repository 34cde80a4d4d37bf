#include "server/Command/GeneratedCommandHandlers.hpp"

#include <typeindex>
#include <vector>

#include "server/Command/EchoHandler.hpp"
#include "server/Command/QuitHandler.hpp"
#include "server/Command/TakeCmdHandler.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::Command {

namespace {

using Infrastructure::Command::CommandHandlerFactory;
using Infrastructure::Command::CommandHandlerRegistration;
using Infrastructure::Command::CommandHandlerRegistry;

template <class... Handlers>
struct HandlerList {
    static void AddTo(CommandHandlerFactory& factory, const CommandHandlerServices& services) {
        (factory.Add(std::type_index(typeid(Handlers)),
                     [services] {
                         return std::unique_ptr<Infrastructure::Command::ICommandHandler>(
                             Handlers::Create(services));
                     }),
         ...);
    }
    static std::vector<CommandHandlerRegistration> Registrations() {
        return {CommandHandlerRegistration{
            std::type_index(typeid(typename Handlers::RequestType)), std::type_index(typeid(Handlers)),
            Infrastructure::Command::MessageTypeNames::FullName(typeid(Handlers))}...};
    }
};

// Every handler of the process, once.
using Handlers = HandlerList<EchoHandler, QuitHandler, TakeCmdHandler>;

}  // namespace

void GeneratedCommandHandlers::AddGeneratedHandlers(CommandHandlerFactory& factory,
                                                    const CommandHandlerServices& services) {
    Handlers::AddTo(factory, services);
}

CommandHandlerRegistry GeneratedCommandHandlers::BuildGeneratedCommandHandlerRegistry() {
    return CommandHandlerRegistry(Handlers::Registrations());
}

}  // namespace Lumiqhost::Command
