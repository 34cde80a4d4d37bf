/*
 * Binds one console word to the stop request, the counterpart of the start command and built in
 * the same way. It holds no state of its own and does not check whether the library was started
 * before.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/StopCmdRequest.hpp"
#include "protocol/response/StopCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "stop", without arguments: StopCmdRequest.
class StopInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::StopCmdRequest,
                                              LumiqServerApi::Response::StopCmdResponse> {
  public:
    // Static, so that it can be read while the base is being constructed.
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.StopInterActiveCommand";

    StopInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase({"stop"}, "] - Stop EDSDK library", std::move(storage),
                                           loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
