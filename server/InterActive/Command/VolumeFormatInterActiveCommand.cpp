/*
 * Builds the request that formats one named volume on one camera. The base class works out which
 * camera is meant and where the remaining values start, and this code takes the word at that
 * position as the volume name. Nothing is created unless both steps succeed.
 */
#include "server/InterActive/Command/VolumeFormatInterActiveCommand.hpp"

#include <utility>

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Request::VolumeFormatRequest;

VolumeFormatInterActiveCommand::VolumeFormatInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase(
          {"volumeformat", "volume_format"},
          "] <cameraIndex> <volumeName> {default cameraIndex = 0} format volume for camera by index",
          std::move(storage), std::move(stateStore), loggers.CreateLogger(kSourceContext)) {}

bool VolumeFormatInterActiveCommand::TryCreateCommand(const Words& words,
                                                      std::shared_ptr<const VolumeFormatRequest>& request) {
    // "volumeformat" alone is one word and is refused before any camera lookup.
    if (words.size() < 2) {
        Log().Error("Volume name is required for {CommandName} command", words.at(0));
        return false;
    }
    std::size_t firstValue = 0;
    auto camera = TryResolveCameraBeforeValues(words, 1, firstValue);
    if (!camera) {
        return false;
    }
    VolumeFormatRequest::Fields fields = NewCameraFields(std::move(camera));
    // A returned camera must come with a firstValue inside words, since operator[] checks no
    // bounds. Words after the name are ignored.
    fields.VolumeName = words[firstValue];
    request = std::make_shared<const VolumeFormatRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
