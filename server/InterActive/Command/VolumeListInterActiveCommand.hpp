/*
 * Asks one camera for its volumes and prints the answer to the log. Only the names, the help text
 * and the printing are defined here; the index command base turns the typed words into the
 * request. The executor calls HandleResponse before it returns the answer, so the volume listing
 * appears ahead of the console's own result line.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/VolumeListRequest.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/Command/InterActiveJson.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "volumelist", "volume_list" [index]: VolumeListRequest for the camera with that
// CameraId (camera 0 without an index). Prints "VolumeList result:" and the volumes as indented JSON for an
// Ok answer.
class VolumeListInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::VolumeListRequest,
                                         LumiqServerApi::Response::VolumeListResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.VolumeListInterActiveCommand";

    // Both spellings select the same instance, and log lines written through Log() carry
    // kSourceContext as their source.
    VolumeListInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                 std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                 const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase({"volumelist", "volume_list"},
                                      "] <cameraIndex> {default = 0} get volume list for camera by index",
                                      std::move(storage), std::move(stateStore),
                                      loggers.CreateLogger(kSourceContext)) {}

  protected:
    void HandleResponse(const LumiqServerApi::Response::VolumeListResponse& response) override {
        // Other results print nothing here, because the console service logs the result of each
        // answer anyway. The JSON text is built before the log call, whatever level is enabled.
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            this->Log().Information("VolumeList result:\n{Result}",
                                    InterActiveJson::VolumeList(response.VolumeList()));
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
