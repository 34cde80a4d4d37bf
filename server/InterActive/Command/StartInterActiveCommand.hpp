/*
 * Binds one console word to the start request through the base for commands without arguments. The
 * library is not touched here: the class adds a word, a help text and a logger name, and leaves
 * the answer to the base.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "start", without arguments: StartCmdRequest.
class StartInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::StartCmdRequest,
                                              LumiqServerApi::Response::StartCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.StartInterActiveCommand";

    // No state store is passed, as this request is not aimed at a single camera.
    StartInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                            const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase({"start"}, "] - Start EDSDK library", std::move(storage),
                                           loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
