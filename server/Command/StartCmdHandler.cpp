/*
 * Initialises the SDK through the lifecycle operation and keeps the store's initialised flag in
 * step with it. Two sources tell whether the SDK is up: the shared flag and the run state. The run
 * state is asked before the call and, if the call reports failure, again after it.
 */
#include "server/Command/StartCmdHandler.hpp"

#include <string>

#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Request::StartCmdRequest;
using LumiqServerApi::Response::StartCmdResponse;

StartCmdHandler::StartCmdHandler(std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle,
                                 std::shared_ptr<Canon::State::ICanonStateStore> store,
                                 std::shared_ptr<Canon::IEdsdkRunState> runState, Lumiq::Log::Logger logger)
    : CommandHandler(std::move(logger)),
      lifecycle_(std::move(lifecycle)),
      store_(std::move(store)),
      runState_(std::move(runState)) {}

std::unique_ptr<StartCmdHandler> StartCmdHandler::Create(const CommandHandlerServices& services) {
    return std::make_unique<StartCmdHandler>(services.Camera.SdkLifecycleOperation, services.StateStore,
                                             services.RunState,
                                             services.Loggers->CreateLogger(kSourceContext));
}

// A null run state counts as not running, which leaves the store's flag and the operation's result
// to decide.
bool StartCmdHandler::SdkRunning() const noexcept {
    return runState_ && runState_->IsSdkRunning();
}

std::shared_ptr<const StartCmdResponse> StartCmdHandler::HandleAsync(
    const StartCmdRequest& request, const Lumiq::Coord::CancellationToken& token) {
    // Serves as a template: both exits below send a changed copy of it, so the ids are filled in
    // once.
    const StartCmdResponse response(StartCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), CmdResultType::Ok, std::string(), std::string()});
    // Either source is enough to refuse. With the flag false but the SDK running, the flag is
    // corrected to true and the client still gets Error.
    if (store_->IsSdkInitialized() || SdkRunning()) {
        store_->SetSdkInitialized(true);
        return std::make_shared<const StartCmdResponse>(response.With([](StartCmdResponse::Fields& fields) {
            fields.CmdResult = CmdResultType::Error;
            fields.Message = "EDSDK is already initialized.";
        }));
    }
    const auto result = lifecycle_->EdsInitializeSdkAsync(token);
    Logger().Debug(result.Message());
    // The flag and the reply can differ: if the call fails but the SDK is running, the flag
    // becomes true while the reply says Error. If neither holds, the flag is not written.
    if (result.IsSuccess() || SdkRunning()) {
        store_->SetSdkInitialized(true);
    }
    const bool success = result.IsSuccess();
    return std::make_shared<const StartCmdResponse>(response.With([&](StartCmdResponse::Fields& fields) {
        fields.CmdResult = success ? CmdResultType::Ok : CmdResultType::Error;
        fields.Message = result.Message();
    }));
}

}  // namespace Lumiqhost::Command
