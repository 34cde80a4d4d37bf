#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"

namespace Lumiqhost::InterActive::Command {

// The console commands whose only argument is an optional camera index ("close", "open 1"): word 2 is
// the index (camera 0 without it); further words are ignored. The request is TReq for that camera.
template <class TReq, class TResp>
class InterActiveIndexCommandBase : public InterActiveCameraCommandBase<TReq, TResp> {
  protected:
    using InterActiveCameraCommandBase<TReq, TResp>::InterActiveCameraCommandBase;

    bool TryCreateCommand(const Words& words, std::shared_ptr<const TReq>& request) override {
        auto camera = this->TryResolveCamera(words, 1);
        if (!camera) {
            return false;
        }
        request = std::make_shared<const TReq>(this->NewCameraFields(std::move(camera)));
        return true;
    }
};

}  // namespace Lumiqhost::InterActive::Command
