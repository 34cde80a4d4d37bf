/*
 * Sends a request without arguments and prints the cameras of the answer through the command's
 * logger. The base classes handle the words and the request; this class adds the names, the help
 * text and the printing.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "info", without arguments: InfoCmdRequest.
// Prints "Info result:" and the camera descriptions as indented JSON for an Ok answer.
class InfoInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::InfoCmdRequest,
                                              LumiqServerApi::Response::InfoCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.InfoInterActiveCommand";

    InfoInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase(
              {"info"},
              "] - Show list of cameras with information about them (same as open command but includes "
              "additional information for open cameras)",
              std::move(storage), loggers.CreateLogger(kSourceContext)) {}

  protected:
    // Takes the concrete response type, so the camera descriptions can be read without a cast. For
    // a result other than Ok this override prints nothing.
    void HandleResponse(const LumiqServerApi::Response::InfoCmdResponse& response) override {
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            // The line break in the template puts the indented JSON at the start of its own line,
            // clear of the log line's prefix.
            this->Log().Information("Info result:\n{Result}",
                                    InterActiveJson::CameraInfo(response.CameraInfo()));
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
