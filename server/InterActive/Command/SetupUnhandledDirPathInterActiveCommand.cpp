/*
 * Builds a request that carries a directory path for one camera, with the optional index standing
 * before the path. The path goes into the request as typed; nothing here checks that the directory
 * exists.
 */
#include "server/InterActive/Command/SetupUnhandledDirPathInterActiveCommand.hpp"

#include <utility>

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::SetupUnhandledDirPathRequest;

SetupUnhandledDirPathInterActiveCommand::SetupUnhandledDirPathInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"setupunhandleddirpath", "setupdir"},
                                   "] <cameraIndex> <dirPath> {default cameraIndex = 0} setup unhandled "
                                   "directory path for camera by index",
                                   std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {}

bool SetupUnhandledDirPathInterActiveCommand::TryCreateCommand(
    const Words& words, std::shared_ptr<const SetupUnhandledDirPathRequest>& request) {
    if (words.size() < 2) {
        Log().Error("Invalid number of arguments. Expected at least 2 arguments (command, dirPath).");
        return false;
    }
    std::size_t firstValue = 0;
    // One value follows the optional index. For "setupdir photos" firstValue has to be 1, and for
    // "setupdir 1 photos" it has to be 2. A failed camera lookup stops here, before the path is
    // read.
    auto camera = TryResolveCameraBeforeValues(words, 1, firstValue);
    if (!camera) {
        return false;
    }
    SetupUnhandledDirPathRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.DirPath = words[firstValue];
    request = std::make_shared<const SetupUnhandledDirPathRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
