/*
 * Gives the command that stops live view its word, help text and logger. Everything else is
 * inherited: the index base resolves the optional camera index and makes the request, so "lvclose
 * 1" becomes an LvCloseRequest for the camera with CameraId 1.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/LvCloseRequest.hpp"
#include "protocol/response/LvCloseResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "lvclose" [index]: LvCloseRequest for the camera with that CameraId (camera 0 without
// an index).
class LvCloseInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::LvCloseRequest,
                                         LumiqServerApi::Response::LvCloseResponse> {
  public:
    // Plain text handed to CreateLogger, so renaming the class or namespace does not change it.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.LvCloseInterActiveCommand";

    // The help suffix begins with "]" because the base puts "[" and the joined names before it,
    // giving "[lvclose] <cameraIndex> ...".
    LvCloseInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                              std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                              const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase(
              {"lvclose"}, "] <cameraIndex> {default = 0} stop live view for camera by index",
              std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
