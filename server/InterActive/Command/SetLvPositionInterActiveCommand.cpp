/*
 * Reads two decimal numbers, with an optional camera index in front of them, into a live view
 * position request. Because the index comes before the values, the place of the first number
 * varies and is reported by the camera lookup.
 */
#include "server/InterActive/Command/SetLvPositionInterActiveCommand.hpp"

#include <optional>
#include <utility>

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::SetLvPositionRequest;

SetLvPositionInterActiveCommand::SetLvPositionInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase(
          {"setlvposition", "setlvpos"},
          "] <cameraIndex> <vx1> <vy1> {default cameraIndex = 0} set live view position for camera by index",
          std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}

bool SetLvPositionInterActiveCommand::TryCreateCommand(const Words& words,
                                                       std::shared_ptr<const SetLvPositionRequest>& request) {
    if (words.size() < 3) {
        Log().Error("Invalid number of arguments. Expected at least 3 arguments (command, vx1, vy1).");
        return false;
    }
    std::size_t firstValue = 0;
    // The 2 is the number of values after the index. For "setlvpos 0.5 0.25" firstValue has to be
    // 1, and for "setlvpos 1 0.5 0.25" it has to be 2; the reads below rely on this to stay inside
    // the list.
    auto camera = TryResolveCameraBeforeValues(words, 2, firstValue);
    if (!camera) {
        return false;
    }
    const std::optional<double> vx1 = InterActiveArguments::TryParseDouble(words[firstValue]);
    if (!vx1) {
        Log().Error("Invalid vx1 value: {VX1Part}.", words[firstValue]);
        return false;
    }
    // Tests the optional, not the number, so a value of 0 is accepted.
    const std::optional<double> vy1 = InterActiveArguments::TryParseDouble(words[firstValue + 1]);
    if (!vy1) {
        Log().Error("Invalid vy1 value: {VY1Part}.", words[firstValue + 1]);
        return false;
    }
    SetLvPositionRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.VX1 = *vx1;
    fields.VY1 = *vy1;
    request = std::make_shared<const SetLvPositionRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
