#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"
#include "server/InterActive/Command/IInterActiveCommandBase.hpp"
#include "server/InterActive/Command/InterActiveArguments.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The base of every console command for request type TReq and response type TResp: the names, the help
// text (made once, by the command), the typed request maker and the typed response printer. A response
// of another type is logged at Error "Received response of type {ResponseType}, expected {ExpectedType}"
// with the two short type names and otherwise ignored.
//
// NewFields hands out the next sequence number of the console's identity, so a command calls it only once
// it is sure to create its request. Same threads and errors as IInterActiveCommandBase.
template <class TReq, class TResp>
class InterActiveCommandBase : public IInterActiveCommandBase {
  public:
    const std::string& HelpText() const final { return helpText_; }
    const std::vector<std::string>& CommandNames() const final { return commandNames_; }

    bool TryCreateCommand(const Words& words,
                          std::shared_ptr<const LumiqServerApi::Abstraction::IMessage>& request) final {
        std::shared_ptr<const TReq> typed;
        if (!TryCreateCommand(words, typed)) {
            return false;
        }
        request = std::move(typed);
        return true;
    }

    void HandleResponse(const LumiqServerApi::Abstraction::Response::ICommandResponse& response) final {
        if (const auto* typed = dynamic_cast<const TResp*>(&response)) {
            HandleResponse(*typed);
            return;
        }
        logger_.Error("Received response of type {ResponseType}, expected {ExpectedType}",
                      Infrastructure::Command::MessageTypeNames::ShortName(response), TResp::kShortName);
    }

    // The names in their order, joined with "|".
    std::string GetCommandNamesAsString() const { return InterActiveArguments::Join(commandNames_, "|"); }

  protected:
    // `helpSuffix` follows "[" + the names joined with "|"; a command with a help text of its own sets
    // it with SetHelpText.
    InterActiveCommandBase(std::vector<std::string> commandNames, std::string_view helpSuffix,
                           std::shared_ptr<InterActiveCommandStorage> storage, Lumiq::Log::Logger logger)
        : commandNames_(std::move(commandNames)), storage_(std::move(storage)), logger_(std::move(logger)) {
        helpText_ = "[" + GetCommandNamesAsString() + std::string(helpSuffix);
    }

    virtual bool TryCreateCommand(const Words& words, std::shared_ptr<const TReq>& request) = 0;
    virtual void HandleResponse(const TResp&) {}

    void SetHelpText(std::string helpText) { helpText_ = std::move(helpText); }

    // The request's fields with the console's identity: ClientId, the next ClientSeqId and an empty
    // CmdReqData.
    typename TReq::Fields NewFields() {
        typename TReq::Fields fields{};
        fields.ClientId = storage_->ClientId();
        fields.ClientSeqId = storage_->NextClientSeqId();
        fields.CmdReqData = std::string();
        return fields;
    }

    const Lumiq::Log::Logger& Log() const noexcept { return logger_; }

  private:
    const std::vector<std::string> commandNames_;
    const std::shared_ptr<InterActiveCommandStorage> storage_;
    const Lumiq::Log::Logger logger_;
    std::string helpText_;
};

}  // namespace Lumiqhost::InterActive::Command
