/*
 * Gives the command that starts live view its word, help text and logger. Parsing and request
 * creation come from the index base, so a plain "lvopen" yields an LvOpenRequest for camera 0, and
 * an index that names no camera yields no request at all.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/LvOpenRequest.hpp"
#include "protocol/response/LvOpenResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "lvopen" [index]: LvOpenRequest for the camera with that CameraId (camera 0 without an
// index).
class LvOpenInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::LvOpenRequest,
                                         LumiqServerApi::Response::LvOpenResponse> {
  public:
    // Has to be kept in step with the class name by hand, since it is an ordinary string.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.LvOpenInterActiveCommand";

    // The factory is used only during construction, to make the one logger that the base keeps.
    // The suffix closes the bracket opened by the base: "[lvopen] <cameraIndex> ...".
    LvOpenInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                             std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                             const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase(
              {"lvopen"}, "] <cameraIndex> {default = 0} start live view for camera by index",
              std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
