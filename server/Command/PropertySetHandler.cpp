/*
 * Turns a validated property write into one call on the shared property operation and one reply.
 * CreateDefaultResponse supplies the base Error reply with the request's ids, and
 * CommandResponseMapping::Standard combines it with the operation's result.
 */
#include "server/Command/PropertySetHandler.hpp"

#include <stdexcept>

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PropertySetRequest;
using LumiqServerApi::Response::PropertySetResponse;

std::unique_ptr<PropertySetHandler> PropertySetHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<PropertySetHandler>(services.Camera.PropertyOperation,
                                                services.Validation.ValidOpened,
                                                services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PropertySetResponse> PropertySetHandler::CreateDefaultResponse(
    const PropertySetRequest& request, const std::string& message) {
    return std::make_shared<const PropertySetResponse>(PropertySetResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::string()});
}

std::shared_ptr<const PropertySetResponse> PropertySetHandler::HandleValidatedAsync(
    const PropertySetRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    const auto* propertyId = request.PropertyId();
    // Both values are dereferenced in the call below, so this test has to come first. A missing
    // one counts as a programming error and throws instead of being answered with an Error reply.
    if (propertyId == nullptr || !request.PropertyValue()) {
        throw std::logic_error(
            "A property_set request reached its handler without PropertyId or PropertyValue.");
    }
    // The dereferenced default response is a temporary that lives until the end of this full
    // expression, so the mapping can read it without a named copy.
    return CommandResponseMapping::Standard(
        *CreateDefaultResponse(request, std::string()),
        property_->SetPropertyAsync(context.Camera, *propertyId, *request.PropertyValue(), token));
}

}  // namespace Lumiqhost::Command
