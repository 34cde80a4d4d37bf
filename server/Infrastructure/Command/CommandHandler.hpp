#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "server/Infrastructure/Command/ICommandHandler.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"

namespace Lumiqhost::Infrastructure::Command {

// Base of every command handler. The untyped entry checks that the request is a TReq, runs the typed
// HandleAsync and logs a response whose CmdResult is Error at Warning ("Command {CommandType} resulted
// in an error: {ErrorMessage}", with TReq's full name), under the handler's own category.
//
// Throws std::logic_error "Command type <full name> is not supported by this handler." for a request of
// another type and "Command handler for <TReq full name> returned no response." when the typed HandleAsync
// gives none; everything the typed HandleAsync throws passes through unchanged. One instance per
// command, on the thread that runs it.
template <class TReq, class TResp>
class CommandHandler : public ICommandHandler, public ITypedCommandHandler<TReq, TResp> {
  public:
    using RequestType = TReq;
    using ResponseType = TResp;

    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> HandleAsync(
        const LumiqServerApi::Abstraction::IMessage& request,
        const Lumiq::Coord::CancellationToken& token) final {
        const auto* typed = dynamic_cast<const TReq*>(&request);
        if (typed == nullptr) {
            throw std::logic_error("Command type " + MessageTypeNames::FullName(request) +
                                   " is not supported by this handler.");
        }
        std::shared_ptr<const TResp> response = HandleAsync(*typed, token);
        if (!response) {
            throw std::logic_error("Command handler for " + std::string(TReq::kFullName) +
                                   " returned no response.");
        }
        if (response->CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Error &&
            logger_.IsEnabled(Lumiq::Log::LogLevel::Warning)) {
            logger_.Warning("Command {CommandType} resulted in an error: {ErrorMessage}", TReq::kFullName,
                            response->Message());
        }
        return response;
    }

    std::shared_ptr<const TResp> HandleAsync(const TReq& request,
                                             const Lumiq::Coord::CancellationToken& token) override = 0;

  protected:
    explicit CommandHandler(Lumiq::Log::Logger logger) : logger_(std::move(logger)) {}

    const Lumiq::Log::Logger& Logger() const noexcept { return logger_; }

  private:
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Infrastructure::Command
