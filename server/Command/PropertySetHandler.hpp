#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/response/PropertySetResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "property_set": writes the request's value to the settable property of the validated camera and maps the
// operation's result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class PropertySetHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::PropertySetRequest, LumiqServerApi::Response::PropertySetResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.PropertySetHandler";

    PropertySetHandler(
        std::shared_ptr<Canon::Operations::ICanonPropertyOperation> property,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), property_(std::move(property)) {}
    static std::unique_ptr<PropertySetHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::PropertySetResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::PropertySetRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::PropertySetResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::PropertySetRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonPropertyOperation> property_;
};

}  // namespace Lumiqhost::Command
