/*
 * Binds a console word to the live view focus request for one camera through the index command
 * base. The class is a constructor and a logger name; it neither parses the index nor handles the
 * answer itself.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/response/SetResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "setlvfocus" [index]: SetLvFocusRequest for the camera with that CameraId (camera 0
// without an index).
class SetLvFocusInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::SetLvFocusRequest,
                                         LumiqServerApi::Response::SetResponse> {
  public:
    // Static because the base constructor needs the logger, and so this name, before any member of
    // this class exists.
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.SetLvFocusInterActiveCommand";

    // Both shared pointers are moved on to the base, while the logger factory is borrowed for the
    // one CreateLogger call.
    SetLvFocusInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                 std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                 const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase(
              {"setlvfocus"}, "] <cameraIndex> {default = 0} set live view auto focus for camera by index",
              std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
