/*
 * Turns the words of a console line into the camera object a request carries. The functions are
 * layered: the one for commands with trailing values decides whether the line has an index word,
 * the next parses that word, and the innermost searches the state store. A null result means the
 * refusal has already been logged, so a caller can simply give up.
 */
#include "server/InterActive/Command/InterActiveCameraLookup.hpp"

#include <optional>

#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/Canon/State/CanonStateStoreExtensions.hpp"
#include "protocol/common/Camera.hpp"

namespace Lumiqhost::InterActive::Command {

std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> InterActiveCameraLookup::TryFindCamera(
    const Canon::State::ICanonStateStore& store, std::int32_t index, const Lumiq::Log::Logger& logger) {
    std::shared_ptr<Canon::State::CameraListItem> item;
    // A lookup that reports success but leaves the pointer empty counts as a miss too, because the
    // item is dereferenced below.
    if (!Canon::State::CanonStateStoreExtensions::TryGetCameraByIndex(store, index, item) || !item) {
        logger.Error(kNotFound, index);
        return nullptr;
    }
    return std::make_shared<const LumiqServerApi::Common::Camera>(
        Canon::State::CameraListItemExtensions::ToCamera(*item));
}

std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> InterActiveCameraLookup::TryResolveCamera(
    const Canon::State::ICanonStateStore& store, const Words& words, std::size_t position,
    const Lumiq::Log::Logger& logger, std::string_view invalidIndex) {
    std::int32_t index = 0;
    // Positions count from 0 with the command word at 0. For "open" the size 1 is not above
    // position 1, so parsing is skipped and index stays 0.
    if (words.size() > position) {
        const std::optional<std::int32_t> parsed = InterActiveArguments::TryParseInt32(words[position]);
        if (!parsed) {
            logger.Error(invalidIndex, words[position]);
            return nullptr;
        }
        index = *parsed;
    }
    return TryFindCamera(store, index, logger);
}

std::shared_ptr<const LumiqServerApi::Abstraction::ICamera>
InterActiveCameraLookup::TryResolveCameraBeforeValues(const Canon::State::ICanonStateStore& store,
                                                      const Words& words, std::size_t valueCount,
                                                      std::size_t& firstValue,
                                                      const Lumiq::Log::Logger& logger) {
    // With valueCount 1, "pzdrive Stop" has 2 words, so camera 0 is used and the value is
    // words[1]; "pzdrive 1 Stop" has 3, so words[1] is the index and words[2] the value.
    if (words.size() <= valueCount + 1) {
        firstValue = 1;
        return TryFindCamera(store, 0, logger);
    }
    firstValue = 2;
    return TryResolveCamera(store, words, 1, logger);
}

}  // namespace Lumiqhost::InterActive::Command
