#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "property_get" name [index]: a PropertyGetRequest for the first property id, settable,
// then get-only, then get-only text, whose JsonName or Name equals `name` in any letter case. Prints
// "Property_Get result:" and the value as indented JSON for an Ok answer. Its help lists every name.
class PropertyGetInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::PropertyGetRequest,
                                          LumiqServerApi::Response::PropertyGetResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PropertyGetInterActiveCommand";

    PropertyGetInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                  std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                  const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::PropertyGetRequest>& request) override;
    void HandleResponse(const LumiqServerApi::Response::PropertyGetResponse& response) override;
};

}  // namespace Lumiqhost::InterActive::Command
