#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActivePropertyCommandBase.hpp"
#include "server/InterActive/Command/InterActivePropertyNames.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "property_desc" name [index]: a PropertyDescRequest for the property whose JsonName
// is exactly `name` (any of the three sets). Prints "Property_Desc result:" and the description as
// indented JSON (the pairs through their converter) for an Ok answer. Its help lists the settable names.
class PropertyDescInterActiveCommand final
    : public InterActivePropertyCommandBase<LumiqServerApi::Request::PropertyDescRequest,
                                            LumiqServerApi::Response::PropertyDescResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PropertyDescInterActiveCommand";

    PropertyDescInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                   std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                   const Lumiq::Log::LoggerFactory& loggers)
        : InterActivePropertyCommandBase("property_desc",
                                         "[property_desc] <property_name> <camera_index> {default = 0}\n"
                                         "  property_name: " +
                                             InterActivePropertyNames::SettableJsonNames(),
                                         std::move(storage), std::move(stateStore),
                                         loggers.CreateLogger(kSourceContext)) {}

  protected:
    const LumiqServerApi::Abstraction::PropertyIdType* FindProperty(std::string_view name) const override {
        return InterActivePropertyNames::FindByJsonName(name);
    }

    void HandleResponse(const LumiqServerApi::Response::PropertyDescResponse& response) override {
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            Log().Information("Property_Desc result:\n{Result}",
                              InterActiveJson::PropertyDescription(response.PropertyDescription()));
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
