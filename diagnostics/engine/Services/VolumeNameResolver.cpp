/*
 * Reads the wanted volume name from a request's parameters and finds the matching volume in a
 * camera's list. The two steps are independent, and both report "none" through their return value,
 * leaving the error answer to the caller.
 */
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"

#include "base/text/AsciiCase.hpp"

namespace Lumiqhost::Diagnostics::Services {

std::optional<std::string> VolumeNameResolver::TryParseVolumeName(
    const std::optional<Contracts::Json::RawJson>& parameters) {
    if (!parameters || !parameters->Value().IsObject()) {
        return std::nullopt;
    }
    const Lumiq::Json::JsonValue* member = parameters->Value().Find("volumeName");
    if (member == nullptr || !member->IsString() || member->GetString().empty()) {
        return std::nullopt;
    }
    return member->GetString();
}

std::shared_ptr<Canon::State::CameraVolumeInfo> VolumeNameResolver::TryGetVolumeByName(
    const Canon::State::CameraListItem::VolumeList& volumes, std::string_view volumeName) {
    for (const auto& volume : volumes) {
        // Null entries are skipped. A volume without a name compares as "", so it can match only
        // an empty volumeName, which TryParseVolumeName does not return.
        if (volume &&
            Lumiq::Text::EqualsIgnoreCaseAscii(volume->Name().value_or(std::string()), volumeName)) {
            return volume;
        }
    }
    return nullptr;
}

}  // namespace Lumiqhost::Diagnostics::Services
