/*
 * Gives camera commands one place to turn typed words into a camera and then into request fields.
 * A derived command first calls one of the lookups, which pass the store and the command's logger
 * to InterActiveCameraLookup, and then gives the camera found to NewCameraFields. The store is
 * shared and read-only here.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/Canon/State/ICanonStateStore.hpp"
#include "server/InterActive/Command/InterActiveCameraLookup.hpp"
#include "server/InterActive/Command/InterActiveCommandBase.hpp"

namespace Lumiqhost::InterActive::Command {

// The base of the console commands that name a camera by its index: InterActiveCommandBase plus the
// camera store and the lookup of InterActiveCameraLookup through the command's logger.
template <class TReq, class TResp>
class InterActiveCameraCommandBase : public InterActiveCommandBase<TReq, TResp> {
  protected:
    InterActiveCameraCommandBase(std::vector<std::string> commandNames, std::string_view helpSuffix,
                                 std::shared_ptr<InterActiveCommandStorage> storage,
                                 std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
                                 Lumiq::Log::Logger logger)
        : InterActiveCommandBase<TReq, TResp>(std::move(commandNames), helpSuffix, std::move(storage),
                                              std::move(logger)),
          stateStore_(std::move(stateStore)) {}

    // The this-> before Log is needed because the base class depends on the template parameters; a
    // plain Log() would not be looked up there.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryResolveCamera(
        const Words& words, std::size_t position,
        std::string_view invalidIndex = InterActiveCameraLookup::kInvalidIndex) const {
        return InterActiveCameraLookup::TryResolveCamera(*stateStore_, words, position, this->Log(),
                                                         invalidIndex);
    }
    // For commands whose values follow the camera index; firstValue is passed by reference, so the
    // lookup can report where those values start.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryResolveCameraBeforeValues(
        const Words& words, std::size_t valueCount, std::size_t& firstValue) const {
        return InterActiveCameraLookup::TryResolveCameraBeforeValues(*stateStore_, words, valueCount,
                                                                     firstValue, this->Log());
    }
    // Takes an index that is already a number, so the caller does the parsing.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> TryFindCamera(std::int32_t index) const {
        return InterActiveCameraLookup::TryFindCamera(*stateStore_, index, this->Log());
    }

    // NewFields with the camera set.
    typename TReq::Fields NewCameraFields(
        // NOLINTNEXTLINE(performance-unnecessary-value-param): moved below; missed in a template
        std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> camera) {
        // Call this only after the words have been accepted, since a refused line must take no
        // sequence number (see IInterActiveCommandBase).
        typename TReq::Fields fields = this->NewFields();
        fields.Camera = std::move(camera);
        return fields;
    }

  private:
    // Must not be null: the lookups dereference it without a test.
    const std::shared_ptr<const Canon::State::ICanonStateStore> stateStore_;
};

}  // namespace Lumiqhost::InterActive::Command
