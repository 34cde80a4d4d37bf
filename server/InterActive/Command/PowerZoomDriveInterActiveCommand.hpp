#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PowerZoomDriveRequest.hpp"
#include "protocol/response/PowerZoomDriveResponse.hpp"
#include "server/InterActive/Command/InterActiveCameraCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "powerzoomdrive" ("pzdrive") [index] driveType: a PowerZoomDriveRequest. The drive type
// is a PowerZoomDriveType member name in any letter case, or a member's number.
class PowerZoomDriveInterActiveCommand final
    : public InterActiveCameraCommandBase<LumiqServerApi::Request::PowerZoomDriveRequest,
                                          LumiqServerApi::Response::PowerZoomDriveResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PowerZoomDriveInterActiveCommand";

    PowerZoomDriveInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                     std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                     const Lumiq::Log::LoggerFactory& loggers);

  protected:
    bool TryCreateCommand(
        const Words& words,
        std::shared_ptr<const LumiqServerApi::Request::PowerZoomDriveRequest>& request) override;
};

}  // namespace Lumiqhost::InterActive::Command
