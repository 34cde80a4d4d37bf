#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/response/VolumeFormatResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "volumeformat" ("volume_format") [index] volumeName: a VolumeFormatRequest for the
// named volume. Without a volume name: "Volume name is required for {CommandName} command" with the command
// word.
class VolumeFormatInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::VolumeFormatRequest,
                                          LumiqServerApi::Response::VolumeFormatResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.VolumeFormatInterActiveCommand";

    VolumeFormatInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                   std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                   const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::VolumeFormatRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
