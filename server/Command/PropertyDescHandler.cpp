/*
 * Lists the values a camera property can take, as pairs of number and name. HandleValidatedAsync
 * first refuses ids that are not settable, then asks the camera layer, maps the outcome to a
 * response, and adds the list only if the call succeeded with data. Each answer grows from
 * CreateDefaultResponse, so the client's ids are carried over in one place.
 */
#include "server/Command/PropertyDescHandler.hpp"

#include "server/Command/CommandHandlerServices.hpp"
#include "server/Command/CommandResponseMapping.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::PropertyDescRequest;
using LumiqServerApi::Response::PropertyDescResponse;

std::unique_ptr<PropertyDescHandler> PropertyDescHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<PropertyDescHandler>(services.Camera.PropertyOperation,
                                                 services.Validation.ValidOpened,
                                                 services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const PropertyDescResponse> PropertyDescHandler::CreateDefaultResponse(
    const PropertyDescRequest& request, const std::string& message) {
    // The description is an empty list and not a null pointer, so code reading an error response
    // can still walk it.
    return std::make_shared<const PropertyDescResponse>(PropertyDescResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Error,
        message, std::make_shared<const LumiqServerApi::Common::PropertyDescription>()});
}

std::shared_ptr<const PropertyDescResponse> PropertyDescHandler::HandleValidatedAsync(
    const PropertyDescRequest& request,
    const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
    const Lumiq::Coord::CancellationToken& token) {
    const auto* propertyId = request.PropertyId();
    // Settable is a marker found at run time by the cast. A null or non-settable id is an ordinary
    // client error: it is answered with a text, and the camera is not called.
    if (propertyId == nullptr ||
        dynamic_cast<const LumiqServerApi::Abstraction::PropertyIdType::Settable*>(propertyId) == nullptr) {
        return CreateDefaultResponse(request, "Invalid property ID. Only settable properties are supported.");
    }
    const auto result = property_->GetPropertyDescAsync(context.Camera, *propertyId, token);
    auto response = CommandResponseMapping::Standard(*CreateDefaultResponse(request, std::string()), result);
    // A failure, or a success without data, goes back as Standard mapped it; ResultData is read
    // only past this point.
    if (!result.IsSuccess() || !result.HasResultData()) {
        return response;
    }
    auto description = std::make_shared<LumiqServerApi::Common::PropertyDescription>();
    // Pairs are copied one to one in the order received, with no sorting or removal of duplicates:
    // three in, three out. An empty result gives an empty list.
    for (const auto& pair : result.ResultData()) {
        description->push_back(
            LumiqServerApi::Common::PropertyDescriptionPair{pair.Integralvalue, pair.Name});
    }
    // The list is filled while still mutable, then held through a pointer to const, which is the
    // form the response shares.
    std::shared_ptr<const LumiqServerApi::Common::PropertyDescription> shared = std::move(description);
    return std::make_shared<const PropertyDescResponse>(
        response->With([&](PropertyDescResponse::Fields& fields) { fields.PropertyDescription = shared; }));
}

}  // namespace Lumiqhost::Command
