#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "property_desc" name [index]: a PropertyDescRequest for the property whose JsonName is
// exactly `name` (any of the three sets). Prints "Property_Desc result:" and the description as indented
// JSON, pairs through the property-description converter, for an Ok answer. Its help lists the settable
// names.
class PropertyDescInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::PropertyDescRequest,
                                          LumiqServerApi::Response::PropertyDescResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PropertyDescInterActiveCommand";

    PropertyDescInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                   std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                   const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::PropertyDescRequest>& request) override;
    void HandleResponse(const LumiqServerApi::Response::PropertyDescResponse& response) override;
};

}  // namespace Lumiqhost::InterActive::Command
