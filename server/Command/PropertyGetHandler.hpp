#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "property_get": reads a property of the validated camera; on success PropertyValue carries what was read.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class PropertyGetHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::PropertyGetRequest, LumiqServerApi::Response::PropertyGetResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.PropertyGetHandler";

    PropertyGetHandler(
        std::shared_ptr<Canon::Operations::ICanonPropertyOperation> property,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), property_(std::move(property)) {}
    static std::unique_ptr<PropertyGetHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::PropertyGetResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::PropertyGetRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::PropertyGetResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::PropertyGetRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonPropertyOperation> property_;
};

}  // namespace Lumiqhost::Command
