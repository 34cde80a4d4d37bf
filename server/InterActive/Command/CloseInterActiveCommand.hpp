/*
 * Ties the console word "close" to its request and response types. It adds only a constructor and
 * a log source name; reading the index and building the request are left to
 * InterActiveIndexCommandBase.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "close" [index]: CloseCmdRequest for the camera with that CameraId (camera 0 without an
// index).
class CloseInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::CloseCmdRequest,
                                         LumiqServerApi::Response::CloseCmdResponse> {
  public:
    // Static and constexpr, so it can be used in the constructor's base initialiser, before the
    // object itself exists.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.CloseInterActiveCommand";

    // The command shares ownership of the storage and of the camera store. It holds the store as
    // const, so it can look cameras up but not change the list.
    CloseInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                            std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                            const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase({"close"}, "] <cameraIndex> {default = 0} close camera by index",
                                      std::move(storage), std::move(stateStore),
                                      loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
