/*
 * Runs one request from lookup to response: the registry maps the request's dynamic type to a
 * handler type, the factory makes that handler, and the handler answers. Registry and factory are
 * separate tables, so each lookup has its own failure. Cancellation is checked before the lookup
 * and again just before the handler runs.
 */
#include "server/Infrastructure/Command/CommandExecutor.hpp"

#include <stdexcept>
#include <string>
#include <typeindex>

#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::Infrastructure::Command {

using Lumiq::Log::LogLevel;

CommandExecutor::CommandExecutor(std::shared_ptr<const CommandHandlerFactory> handlers,
                                 std::shared_ptr<const CommandHandlerRegistry> registry,
                                 Lumiq::Log::Logger logger)
    : handlers_(std::move(handlers)), registry_(std::move(registry)), logger_(std::move(logger)) {}

std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> CommandExecutor::ExecuteAsync(
    const LumiqServerApi::Abstraction::IMessage& request, const Lumiq::Coord::CancellationToken& token) {
    // typeid on the reference gives the object's own class, so a class derived from a registered
    // request type is not found under its base.
    const std::type_index requestType(typeid(request));
    // Read once, so the trace lines of one command appear together or not at all.
    const bool trace = logger_.IsEnabled(LogLevel::Trace);
    if (trace) {
        logger_.Trace("Executing command of type {CommandType}", MessageTypeNames::FullName(request));
    }
    token.ThrowIfCancellationRequested();

    const CommandHandlerRegistration* registration = registry_->TryGetHandlerType(requestType);
    if (registration == nullptr) {
        throw std::logic_error("No handler found for command type " + MessageTypeNames::FullName(request));
    }
    if (trace) {
        logger_.Trace("Found handler type {HandlerType} for command type {CommandType}",
                      registration->handlerFullName, MessageTypeNames::FullName(request));
    }

    // The handler is this command's scope: it and everything it made go when it is destroyed.
    std::unique_ptr<ICommandHandler> handler = handlers_->CreateHandler(registration->handlerType);
    // Null here means that the registry names a handler type for which the factory has no maker or
    // whose maker gave nothing.
    if (!handler) {
        throw std::logic_error("Handler for command type " + MessageTypeNames::FullName(request) +
                               " is not registered.");
    }
    if (trace) {
        const ICommandHandler& created = *handler;
        logger_.Trace("Get handler {Handler} for command type {CommandType}",
                      MessageTypeNames::FullName(typeid(created)), MessageTypeNames::FullName(request));
    }
    // Catches a cancellation that came while the handler was being made; the throw destroys the
    // unused handler.
    token.ThrowIfCancellationRequested();
    return handler->HandleAsync(request, token);
}

}  // namespace Lumiqhost::Infrastructure::Command
