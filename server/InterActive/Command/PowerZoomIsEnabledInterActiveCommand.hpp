/*
 * Ties two console words to a camera request through the index command base and turns the answer
 * into one log line. The constructor hands the base its words, help text, stores and logger, and
 * nothing here parses input or sends the request. The step added here is HandleResponse, which
 * checks the result code before it reads the flag.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/response/PowerZoomIsEnabledResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "powerzoomisenabled", "pzenabled" [index]: PowerZoomIsEnabledRequest for the camera
// with that CameraId (camera 0 without an index). Prints "Power zoom is {Status}" ("enabled" or "disabled")
// for an Ok answer.
class PowerZoomIsEnabledInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::PowerZoomIsEnabledRequest,
                                         LumiqServerApi::Response::PowerZoomIsEnabledResponse> {
  public:
    // Static, so the constructor can pass it on while the base class is still being built; a plain
    // member would not be initialised by then.
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PowerZoomIsEnabledInterActiveCommand";

    PowerZoomIsEnabledInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                         std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                         const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase(
              {"powerzoomisenabled", "pzenabled"},
              "] <cameraIndex> {default = 0} check if power zoom is enabled for camera by index",
              std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}

  protected:
    void HandleResponse(const LumiqServerApi::Response::PowerZoomIsEnabledResponse& response) override {
        // Any other result logs nothing here, so the flag of a failed request is not shown as if
        // it were real.
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            this->Log().Information("Power zoom is {Status}", response.IsEnabled() ? "enabled" : "disabled");
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
