/*
 * Binds one console word to a request for a new camera scan and logs the cameras found as JSON.
 * The base for commands without arguments receives the word, help text, storage and logger.
 * HandleResponse is the one override, and it formats the answer through InterActiveJson.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "rescan", without arguments: RescanCmdRequest.
// Prints "Rescan result:" and the camera descriptions as indented JSON for an Ok answer.
class RescanInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::RescanCmdRequest,
                                              LumiqServerApi::Response::RescanCmdResponse> {
  public:
    // Passed to the base constructor, so it has to be static to be usable at that point.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.RescanInterActiveCommand";

    RescanInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                             const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase({"rescan"},
                                           "] - Rescan for cameras connected to the server (computer).",
                                           std::move(storage), loggers.CreateLogger(kSourceContext)) {}

  protected:
    void HandleResponse(const LumiqServerApi::Response::RescanCmdResponse& response) override {
        // The camera list is read from an Ok answer alone; after any other result nothing is
        // logged here, and no list is printed.
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            this->Log().Information("Rescan result:\n{Result}",
                                    InterActiveJson::CameraInfo(response.CameraInfo()));
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
