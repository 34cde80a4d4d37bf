/*
 * Declares the command that gives a camera its directory path. It derives from the camera command
 * base and overrides the parsing step, because a path has to be read besides the index; it does
 * not override HandleResponse, so the answer is left to the base.
 */
#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "setupunhandleddirpath" ("setupdir") [index] dirPath: a SetupUnhandledDirPathRequest
// with that DirPath (a path typed on the console cannot hold a blank).
class SetupUnhandledDirPathInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::SetupUnhandledDirPathRequest,
                                          LumiqServerApi::Response::SetupUnhandledDirPathResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.SetupUnhandledDirPathInterActiveCommand";

    SetupUnhandledDirPathInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                            std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                            const Lumiq::Log::LoggerFactory& loggers);

  protected:
    // Fills request and returns true on success. With no path or no camera it returns false and
    // leaves request unchanged, so callers must check the result first.
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::SetupUnhandledDirPathRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
