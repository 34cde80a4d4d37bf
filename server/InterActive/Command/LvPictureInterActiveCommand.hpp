#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "lvpicture" ("lvpic") [index [path [file]]]: an LvPictureRequest with the Path and File
// given (absent otherwise). More than four words are refused after the index with "Invalid number of
// arguments.".
class LvPictureInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::LvPictureRequest,
                                          LumiqServerApi::Response::LvPictureResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.Command.LvPictureInterActiveCommand";

    LvPictureInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(const Words& words,
                          std::shared_ptr<const LumiqServerApi::Request::LvPictureRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
