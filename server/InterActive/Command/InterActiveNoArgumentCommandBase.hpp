#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "server/InterActive/Command/InterActiveCommandBase.hpp"

namespace Lumiqhost::InterActive::Command {

// The console commands that take no argument ("info", "rescan"): a line of any other word count is logged
// at Error "Invalid command string: {CommandString}" with the words joined with one blank (LogInvalid may
// log them otherwise) and creates nothing.
template <class TReq, class TResp>
class InterActiveNoArgumentCommandBase : public InterActiveCommandBase<TReq, TResp> {
  protected:
    using InterActiveCommandBase<TReq, TResp>::InterActiveCommandBase;

    bool TryCreateCommand(const Words& words, std::shared_ptr<const TReq>& request) override {
        if (words.size() != 1) {
            LogInvalid(words);
            return false;
        }
        request = std::make_shared<const TReq>(this->NewFields());
        return true;
    }

    virtual void LogInvalid(const Words& words) const {
        this->Log().Error("Invalid command string: {CommandString}", InterActiveArguments::Join(words, " "));
    }
};

}  // namespace Lumiqhost::InterActive::Command
