/*
 * Wires the command pipeline together in dependency order: validators, parsers, handler factory
 * and registry, then the deserializer, executor and serializer that use them. The services arrive
 * by value, so changes made here do not reach the caller's own object. The finished parts are
 * returned in one struct that shares ownership of them.
 */
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"

#include <stdexcept>

#include "server/Command/GeneratedCommandHandlers.hpp"
#include "server/Command/Parser/GeneratedParsers.hpp"
#include "server/Infrastructure/Command/CommandDeserializer.hpp"
#include "server/Infrastructure/Command/CommandExecutor.hpp"
#include "server/Infrastructure/Command/CommandResultSerializer.hpp"

namespace Lumiqhost::Infrastructure::Command::DependencyInjection {

CommandInfrastructure CommandInfrastructureExtensions::AddCommandInfrastructure(
    Lumiqhost::Command::CommandHandlerServices services) {
    if (!services.Loggers || !services.ApplicationLifetime) {
        throw std::invalid_argument(
            "The command pipeline needs a logger factory and an application lifetime.");
    }
    CommandInfrastructure pipeline;
    // Must come before AddGeneratedHandlers, which receives these services. Without a store,
    // Validation stays as the caller passed it.
    if (services.StateStore) {
        services.Validation = Validation::HandlerValidation::AddHandlerValidation(services.StateStore);
    }
    pipeline.Validation = services.Validation;
    pipeline.Parsers = Lumiqhost::Command::Parser::GeneratedParsers::AddGeneratedParsers(*services.Loggers);

    // Kept as a non-const pointer while handlers are added; the pipeline then holds it as const.
    auto handlers = std::make_shared<CommandHandlerFactory>();
    Lumiqhost::Command::GeneratedCommandHandlers::AddGeneratedHandlers(*handlers, services);
    pipeline.Handlers = handlers;
    pipeline.Registry = std::make_shared<const CommandHandlerRegistry>(
        Lumiqhost::Command::GeneratedCommandHandlers::BuildGeneratedCommandHandlerRegistry());

    // The deserializer gets its own copy of the vector, so moving pointers out of it leaves
    // pipeline.Parsers intact.
    pipeline.Deserializer = std::make_shared<CommandDeserializer>(pipeline.Parsers);
    // Handlers and Registry must be set by now, because the executor copies both pointers when it
    // is constructed.
    pipeline.Executor =
        std::make_shared<CommandExecutor>(pipeline.Handlers, pipeline.Registry,
                                          services.Loggers->CreateLogger(CommandExecutor::kSourceContext));
    pipeline.Serializer = std::make_shared<CommandResultSerializer>();
    return pipeline;
}

}  // namespace Lumiqhost::Infrastructure::Command::DependencyInjection
