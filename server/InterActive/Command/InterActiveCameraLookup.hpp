#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/log/Logger.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/abstraction/ICamera.hpp"
#include "server/InterActive/Command/InterActiveArguments.hpp"

namespace Lumiqhost::InterActive::Command {

// The camera a console command names by its index: the first camera of the current camera list with
// that CameraId, whatever its ServiceId. Each refusal is logged at Error through the command's logger:
// a word that is not a number with the given template (its one placeholder takes the word), an index
// without a camera (or before the first rescan) with kNotFound. Stateless; safe from any thread.
struct InterActiveCameraLookup {
    static constexpr std::string_view kInvalidIndex = "Invalid camera index: {CameraIndexPart}.";
    static constexpr std::string_view kInvalidPropertyIndex = "Invalid camera index: {CameraIndex}";
    static constexpr std::string_view kNotFound =
        "Camera with index {CameraIndex} not found in the camera list.";

    // The camera with CameraId `index`, as a request carries it, or null (logged).
    static std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryFindCamera(
        const Canon::State::ICanonStateStore& store, std::int32_t index, const Lumiq::Log::Logger& logger);

    // The camera named by the word at `position` (camera 0 when the line has no such word), or null
    // (logged with `invalidIndex` or kNotFound).
    static std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryResolveCamera(
        const Canon::State::ICanonStateStore& store, const Words& words, std::size_t position,
        const Lumiq::Log::Logger& logger, std::string_view invalidIndex = kInvalidIndex);

    // For a command of `valueCount` values with an optional camera index before them: a line of exactly
    // 1 + valueCount words names camera 0 and its values start at word 2; a longer line has the index in
    // word 2 and the values from word 3 on (`firstValue` is set to that position). The caller has checked
    // that the line holds at least 1 + valueCount words.
    static std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryResolveCameraBeforeValues(
        const Canon::State::ICanonStateStore& store, const Words& words, std::size_t valueCount,
        std::size_t& firstValue, const Lumiq::Log::Logger& logger);
};

}  // namespace Lumiqhost::InterActive::Command
