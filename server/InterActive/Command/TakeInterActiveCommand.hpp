#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console commands "take", "movieon" and "movieoff" [index], and "fastshot" index count: a TakeCmdRequest
// of ImageType Picture, MovieOn, MovieOff or FastShot (with ExpectedFileCount = count), without Path and
// File, CmdReqData the words joined with one blank. An index word that is not a number is logged at Warning
// and creates nothing, so a typo never shoots camera 0; the fast-shot usage error is logged at Error.
class TakeInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::TakeCmdRequest,
                                          LumiqServerApi::Response::TakeCmdResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.TakeInterActiveCommand";

    TakeInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                           std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                           const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(const Words& words,
                          std::shared_ptr<const LumiqServerApi::Request::TakeCmdRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
