/*
 * Asks a camera for its power zoom range and current position and logs the three numbers on one
 * line. The request and response types are fixed by the template arguments of the index command
 * base, and the constructor supplies three alternative words for the same command. HandleResponse
 * is the sole behaviour added here.
 */
#pragma once

#include <memory>
#include <utility>

#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/response/PowerZoomPositionResponse.hpp"
#include "server/InterActive/Command/InterActiveIndexCommandBase.hpp"
#include "server/InterActive/InterActiveCommandStorage.hpp"

namespace Lumiqhost::InterActive::Command {

// The console command "powerzoomposition", "pzposition", "pzpos" [index]: PowerZoomPositionRequest for the
// camera with that CameraId (camera 0 without an index). Prints the three positions of an Ok answer.
class PowerZoomPositionInterActiveCommand final
    : public InterActiveIndexCommandBase<LumiqServerApi::Request::PowerZoomPositionRequest,
                                         LumiqServerApi::Response::PowerZoomPositionResponse> {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.InterActive.Command.PowerZoomPositionInterActiveCommand";

    // The two shared pointers are taken by value and moved into the base, so they must not be used
    // again in this constructor.
    PowerZoomPositionInterActiveCommand(std::shared_ptr<InterActiveCommandStorage> storage,
                                        std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                        const Lumiq::Log::LoggerFactory& loggers)
        : InterActiveIndexCommandBase(
              {"powerzoomposition", "pzposition", "pzpos"},
              "] <cameraIndex> {default = 0} get power zoom position for camera by index", std::move(storage),
              std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}

  protected:
    void HandleResponse(const LumiqServerApi::Response::PowerZoomPositionResponse& response) override {
        // The positions are read after this test, so an answer with another result logs nothing
        // here.
        if (response.CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok) {
            // The arguments stand in the order of the placeholders, so change both together.
            // Positions 0, 100 and 40 read "Min: 0, Max: 100, Current: 40".
            this->Log().Information("Power zoom position - Min: {Min}, Max: {Max}, Current: {Current}",
                                    response.PowerZoomMinPosition(), response.PowerZoomMaxPosition(),
                                    response.PowerZoomCurPosition());
        }
    }
};

}  // namespace Lumiqhost::InterActive::Command
