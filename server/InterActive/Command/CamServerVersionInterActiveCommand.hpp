/*
 * Answers the console word "version" by building a request that needs nothing from the typed line.
 * The constructor hands the name, help text, storage and logger to the base, and TryCreateCommand
 * supplies the one step that is specific to this command.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "server/InterActive/Command/InterActiveCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "version": a CamServerVersionRequest; further words are ignored.
class CamServerVersionInterActiveCommand final
    : public InterActiveCommandBase<LumiqServerApi::Request::CamServerVersionRequest,
                                    LumiqServerApi::Response::CamServerVersionResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.CamServerVersionInterActiveCommand";

    CamServerVersionInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                       const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveCommandBase({"version"}, "] - Get the version of the Lumiq server", std::move(storage),
                                 loggers.CreateLogger(kSourceContext)) {}

  protected:
    // Returns true for whatever words it gets, so this command has no refusal to log: "version
    // abc" makes the same kind of request as "version".
    bool TryCreateCommand(
        const Words&,
        std::shared_ptr<const LumiqServerApi::Request::CamServerVersionRequest>& request) override {
        // The message is const once made, so its fields must be complete when NewFields returns.
        request = std::make_shared<const LumiqServerApi::Request::CamServerVersionRequest>(NewFields());
        return true;
    }
};

}  // namespace Lumiqhost::InterActive::Command
