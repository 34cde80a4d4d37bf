/*
 * Binds two console words to the quit request by way of the base for commands without arguments.
 * Nothing here ends the process itself: the class supplies the words, the help text and the
 * request and response types, and adds no handling of the answer.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/QuitCmdRequest.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "q", "quit", without arguments: QuitCmdRequest.
class QuitInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::QuitCmdRequest,
                                              LumiqServerApi::Response::QuitCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.QuitInterActiveCommand";

    // Takes no camera state store, unlike the commands that accept a camera index.
    QuitInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase({"q", "quit"}, "] - close application", std::move(storage),
                                           loggers.CreateLogger(kSourceContext)) {}
};

}  // namespace Lumiqhost::InterActive::Command
