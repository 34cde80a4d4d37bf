/*
 * Declares the command that sends a live view position to a camera. It derives from the camera
 * command base rather than the index one, since its line carries two numbers besides the index,
 * and it therefore builds its request itself.
 */
#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/SetLvPositionRequest.hpp"
#include "protocol/response/SetResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "setlvposition" ("setlvpos") [index] vx1 vy1: a SetLvPositionRequest with the two
// decimal numbers (see InterActiveArguments::TryParseDouble).
class SetLvPositionInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::SetLvPositionRequest,
                                          LumiqServerApi::Response::SetResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.SetLvPositionInterActiveCommand";

    SetLvPositionInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                    const Lumiq::Log::LoggerFactory& loggers);

  protected:
    // Returns true once request has been assigned. On false, which means too few words, no camera
    // or an unreadable number, request is left as the caller passed it.
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::SetLvPositionRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
