#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "start_cmd": initialises the SDK once. An SDK already initialised (the store's flag, or the SDK
// running by the run state) answers Error "EDSDK is already initialized." without an SDK call and sets
// the flag; after the initialisation the flag follows whether the SDK runs, whatever the result, so a
// start cut short never leaves a running SDK the validators deny. Not validated; catches nothing. One
// instance per command, on the thread that runs it; holds shared single instances.
class StartCmdHandler final
    : public Infrastructure::Command::CommandHandler<LumiqServerApi::Request::StartCmdRequest,
                                                     LumiqServerApi::Response::StartCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.StartCmdHandler";

    StartCmdHandler(std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle,
                    std::shared_ptr<Canon::State::ICanonStateStore> store,
                    std::shared_ptr<Canon::IEdsdkRunState> runState, Lumiq::Log::Logger logger);
    static std::unique_ptr<StartCmdHandler> Create(const CommandHandlerServices& services);

    using CommandHandler::HandleAsync;
    std::shared_ptr<const LumiqServerApi::Response::StartCmdResponse> HandleAsync(
        const LumiqServerApi::Request::StartCmdRequest& request,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    bool SdkRunning() const noexcept;

    const std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle_;
    const std::shared_ptr<Canon::State::ICanonStateStore> store_;
    const std::shared_ptr<Canon::IEdsdkRunState> runState_;
};

}  // namespace Lumiqhost::Command
