/*
 * Reads one property from the validated camera and returns its value. The camera layer's result is
 * first mapped to a response, and the value is added in a second step only when there is one. A
 * failed read is an answer to the client, whereas a request without a property id is an exception.
 */
#include "server/Command/PropertyGetHandler.hpp"

#include <stdexcept>

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PropertyGetRequest;
using LumiqServerApi::Response::PropertyGetResponse;

std::unique_ptr<PropertyGetHandler> PropertyGetHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<PropertyGetHandler>(services.Camera.PropertyOperation,
                                                services.Validation.ValidOpened,
                                                services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PropertyGetResponse> PropertyGetHandler::CreateDefaultResponse(
    const PropertyGetRequest& request, const std::string& message) {
    // The value starts as a null pointer, so a response without a reading carries no
    // PropertyValue, and readers have to check for null.
    return std::make_shared<const PropertyGetResponse>(PropertyGetResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, nullptr});
}

std::shared_ptr<const PropertyGetResponse> PropertyGetHandler::HandleValidatedAsync(
    const PropertyGetRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    const auto* propertyId = request.PropertyId();
    // A missing id is treated as a broken precondition and not as client input to be answered, so
    // it throws before the id is dereferenced.
    if (propertyId == nullptr) {
        throw std::logic_error("A property_get request reached its handler without PropertyId.");
    }
    const auto result = property_->GetPropertyAsync(context.Camera, *propertyId, token);
    auto response = CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()), result);
    // Both tests are needed: a call can succeed and still bring no data, and then the mapped
    // response is returned without a value.
    if (!result.IsSuccess() || !result.HasResultData()) {
        return response;
    }
    // The value gets its own shared object because the local result ends with this call, while the
    // response lives on.
    auto value = std::make_shared<const LumiqServerApi::Common::PropertyValue>(result.ResultData());
    return std::make_shared<const PropertyGetResponse>(
        response->With([&](PropertyGetResponse::Fields& fields) { fields.PropertyValue = value; }));
}

}  // namespace Lumiqhost::Command
