/*
 * Builds the request that captures a live view picture from a line with up to three optional words
 * after the command word. Fields are made only after the camera and the word count have passed,
 * because they carry the console's next sequence number.
 */
#include "server/InterActive/Command/LvPictureInterActiveCommand.hpp"

#include <utility>

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::LvPictureRequest;

LvPictureInterActiveCommand::LvPictureInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"lvpicture", "lvpic"},
                                   "] <cameraIndex> {default = 0} <path> {default = null} <file> {default = "
                                   "null} capture live view picture for camera by index",
                                   std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {}

bool LvPictureInterActiveCommand::TryCreateCommand(const Words& words,
                                                   std::shared_ptr<const LvPictureRequest>& request) {
    // The camera is resolved before the word count is checked, so a line with both a bad index and
    // too many words logs only the index error.
    auto camera = TryResolveCamera(words, 1);
    if (!camera) {
        return false;
    }
    if (words.size() > 4) {
        Log().Error("Invalid number of arguments.");
        return false;
    }
    LvPictureRequest::Fields fields = NewCameraFields(std::move(camera));
    // The words are positional, so a path needs an index before it: "lvpic 0 shots a.jpg" sets
    // Path to "shots" and File to "a.jpg", while "lvpic shots" is refused because "shots" is read
    // as the index.
    if (words.size() > 2) {
        fields.Path = words[2];
    }
    if (words.size() > 3) {
        fields.File = words[3];
    }
    request = std::make_shared<const LvPictureRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
