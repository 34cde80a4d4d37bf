#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/response/PropertySetResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "property_set" name value [index]: a PropertySetRequest for the settable property whose
// JsonName is exactly `name`. A value that reads as a decimal 64-bit integer travels as ValueInt, any other
// word as ValueStr. Its help lists the settable names.
class PropertySetInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::PropertySetRequest,
                                          LumiqServerApi::Response::PropertySetResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PropertySetInterActiveCommand";

    PropertySetInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                  std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                  const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::PropertySetRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
