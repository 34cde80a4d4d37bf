/*
 * Gives the command that opens a camera its word, help text and logger. The index base does the
 * work on each line: "open" targets camera 0 and "open 2" the camera with CameraId 2, and the
 * result is an OpenCmdRequest.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "open" [index]: OpenCmdRequest for the camera with that CameraId (camera 0 without an
// index).
class OpenInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::OpenCmdRequest,
                                         LumiqServerApi::Response::OpenCmdResponse> {
  public:
    // Passed to CreateLogger below as a literal, independent of the real class name.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.OpenInterActiveCommand";

    // The braces make a name list with one entry; the base joins the names with "|" and adds the
    // leading "[", so the help text starts "[open] <cameraIndex>".
    OpenInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                           const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase({"open"}, "] <cameraIndex> {default = 0} open camera by index",
                                      std::move(storage), std::move(stateStore),
                                      loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
