#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/abstraction/PropertyIdType.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"

namespace Lumiqhost::InterActive::Command {

// The console commands that read one property ("property_get name [index]"): word 2 names the property
// (as FindProperty finds it), word 3 is the optional camera index. Refusals: "Property name is required
// for {CommandName} command" (with the command word), "Unknown property name: {PropertyName}" and the
// property commands' "Invalid camera index: {CameraIndex}".
template <class TReq, class TResp>
class InterActivePropertyCommandBase : public InterActiveCameraCommandBase<TReq, TResp> {
  protected:
    InterActivePropertyCommandBase(std::string commandName, std::string helpText,
                                   std::shared_ptr<InterActiveCommandStorage> storage,
                                   std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                   Lumiq::Log::Logger logger)
        : InterActiveCameraCommandBase<TReq, TResp>({std::move(commandName)}, "", std::move(storage),
                                                    std::move(stateStore), std::move(logger)) {
        this->SetHelpText(std::move(helpText));
    }

    // The property id a name stands for, or null.
    virtual const LumiqServerApi::Abstraction::PropertyIdType* FindProperty(std::string_view name) const = 0;

    bool TryCreateCommand(const Words& words, std::shared_ptr<const TReq>& request) override {
        if (words.size() < 2) {
            this->Log().Error("Property name is required for {CommandName} command", words.at(0));
            return false;
        }
        const LumiqServerApi::Abstraction::PropertyIdType* propertyId = FindProperty(words[1]);
        if (!propertyId) {
            this->Log().Error("Unknown property name: {PropertyName}", words[1]);
            return false;
        }
        auto camera = this->TryResolveCamera(words, 2, InterActiveCameraLookup::kInvalidPropertyIndex);
        if (!camera) {
            return false;
        }
        typename TReq::Fields fields = this->NewCameraFields(std::move(camera));
        fields.PropertyId = propertyId;
        request = std::make_shared<const TReq>(std::move(fields));
        return true;
    }
};

}  // namespace Lumiqhost::InterActive::Command
