#pragma once

#include <memory>
#include <vector>

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/Parser/ICommandParser.hpp"
#include "server/Infrastructure/Command/CommandHandlerFactory.hpp"
#include "server/Infrastructure/Command/CommandHandlerRegistry.hpp"
#include "server/Infrastructure/Command/ICommandDeserializer.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"
#include "server/Infrastructure/Command/ICommandResultSerializer.hpp"
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"

namespace Lumiqhost::Infrastructure::Command::DependencyInjection {

// The command pipeline's single instances, shared by the socket connections and the console. Made once
// and read-only afterwards; every member is safe to use from any thread.
struct CommandInfrastructure {
    std::shared_ptr<ICommandDeserializer> Deserializer;
    std::shared_ptr<ICommandExecutor> Executor;
    std::shared_ptr<ICommandResultSerializer> Serializer;
    Validation::HandlerValidation Validation;
    std::vector<std::shared_ptr<const Lumiqhost::Command::Parser::ICommandParser>> Parsers;
    std::shared_ptr<const CommandHandlerFactory> Handlers;
    std::shared_ptr<const CommandHandlerRegistry> Registry;
};

// Assembles the pipeline: deserializer, executor and serializer, the four validators over the services'
// state store (none without a store: a validated handler then fails when it is made), the parsers, a
// maker of every handler (a new handler per command) and the handler registry. Throws
// std::invalid_argument "The command pipeline needs a logger factory and an application lifetime." when
// one is missing, and std::logic_error for a type the handler or parser tables repeat. Called once, on
// the thread that assembles the host.
class CommandInfrastructureExtensions {
  public:
    static CommandInfrastructure AddCommandInfrastructure(
        Lumiqhost::Command::CommandHandlerServices services);
};

}  // namespace Lumiqhost::Infrastructure::Command::DependencyInjection
