#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveNoArgumentCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "echo", without arguments: an EchoCmdRequest with the console's identity. A line
// with further words is refused with the list of its words as CommandString.
class EchoInterActiveCommand final
    : public InterActiveNoArgumentCommandBase<LumiqServerApi::Request::EchoCmdRequest,
                                              LumiqServerApi::Response::EchoCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.EchoInterActiveCommand";

    EchoInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveNoArgumentCommandBase({"echo"},
                                           "] - just response to user with same ClientId and ClientSeqId",
                                           std::move(storage), loggers.CreateLogger(kSourceContext)) {}

  protected:
    void LogInvalid(const Words& words) const override {
        Log().Error("Invalid command string: {CommandString}", words);
    }
};

}  // namespace Lumiqhost::InterActive::Command
