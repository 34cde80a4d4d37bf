#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActivePropertyCommandBase.hpp"
#include "server/InterActive/Command/InterActivePropertyNames.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "property_get" name [index]: a PropertyGetRequest for the first property id,
// settable, then get-only, then get-only text, whose JsonName or Name equals `name` in any letter case.
// Prints "Property_Get result:" and the value as indented JSON for an Ok answer. Its help lists every
// name.
class PropertyGetInterActiveCommand final
    : public InterActivePropertyCommandBase<LumiqServerApi::Request::PropertyGetRequest,
                                            LumiqServerApi::Response::PropertyGetResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PropertyGetInterActiveCommand";

    PropertyGetInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                  std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                  const Lumiq::Log::LoggerFactory& loggers)
        : InterActivePropertyCommandBase("property_get",
                                         "[property_get] <property_name> <camera_id> {default = 0},\n"
                                         "  property_name: " +
                                             InterActivePropertyNames::AllJsonNames(),
                                         std::move(storage), std::move(stateStore),
                                         loggers.CreateLogger(kSourceContext)) {}

  protected:
    const LumiqServerApi::Abstraction::PropertyIdType* FindProperty(std::string_view name) const override {
        return InterActivePropertyNames::FindIgnoringCase(name);
    }

    void HandleResponse(const LumiqServerApi::Response::PropertyGetResponse& response) override {
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            Log().Information("Property_Get result:\n{Result}",
                              InterActiveJson::PropertyValue(response.PropertyValue()));
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
