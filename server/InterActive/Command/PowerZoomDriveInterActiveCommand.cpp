/*
 * Builds the request that drives a camera's power zoom, from an optional camera index and a
 * required drive type. The word count is checked first, then the camera is resolved, which also
 * tells where the drive type stands, and then that word is matched against the enum's entry table.
 * A failure at any step is logged and leaves the request untouched.
 */
#include "server/InterActive/Command/PowerZoomDriveInterActiveCommand.hpp"

#include <optional>
#include <utility>

#include "base/json/JsonEnum.hpp"
#include "base/text/AsciiCase.hpp"

namespace Lumiqhost::InterActive::Command {

using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;
using LumiqServerApi::Request::PowerZoomDriveRequest;

namespace {

// Whether the word parses as a number decides how it is compared with every entry: by value if it
// does, by name without regard to case if not. A number that no entry has gives nullopt, so an
// undefined enum value never reaches the request.
std::optional<PowerZoomDriveType> TryParseDriveType(const std::string& word) {
    const std::optional<std::int32_t> number = InterActiveArguments::TryParseInt32(word);
    for (const auto& entry : Lumiq::Json::JsonEnumTraits<PowerZoomDriveType>::kEntries) {
        if (number ? static_cast<std::int32_t>(entry.value) == *number
                   : Lumiq::Text::EqualsIgnoreCaseAscii(entry.name, word)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

}  // namespace

PowerZoomDriveInterActiveCommand::PowerZoomDriveInterActiveCommand(
    std::shared_ptr<InterActiveCommandStorage> storage,
    std::shared_ptr<const Canon::State::ICanonStateStore> stateStore,
    const Lumiq::Log::LoggerFactory& loggers)
    : InterActiveCameraCommandBase({"powerzoomdrive", "pzdrive"},
                                   "] <cameraIndex> <driveType> {default cameraIndex = 0} control power zoom "
                                   "drive for camera by index. DriveType: LimitOffWide, LimitOffTele, "
                                   "LimitOnWide, LimitOnTele, Stop",
                                   std::move(storage), std::move(stateStore),
                                   loggers.CreateLogger(kSourceContext)) {}

bool PowerZoomDriveInterActiveCommand::TryCreateCommand(
    const Words& words, std::shared_ptr<const PowerZoomDriveRequest>& request) {
    // This check meets the precondition of the lookup below and keeps words[firstValue] in range:
    // firstValue is 1 for two words and 2 for three or more.
    if (words.size() < 2) {
        Log().Error("Invalid number of arguments. Expected at least 2 arguments (command, driveType).");
        return false;
    }
    std::size_t firstValue = 0;
    // In a line of two words the second is the drive type, even if it is a number: "pzdrive 1"
    // means drive type 1 on camera 0, not camera 1. Words after the drive type are ignored.
    auto camera = TryResolveCameraBeforeValues(words, 1, firstValue);
    if (!camera) {
        return false;
    }
    const std::optional<PowerZoomDriveType> drive = TryParseDriveType(words[firstValue]);
    if (!drive) {
        // The names are written out here and in the help text, while parsing uses the entry table,
        // so a new enum member needs both texts changed by hand.
        Log().Error(
            "Invalid drive type: {DriveType}. Valid values: LimitOffWide, LimitOffTele, LimitOnWide, "
            "LimitOnTele, Stop",
            words[firstValue]);
        return false;
    }
    // Made last, so that a refused line does not take a sequence number.
    PowerZoomDriveRequest::Fields fields = NewCameraFields(std::move(camera));
    fields.PowerZoomDrive = *drive;
    request = std::make_shared<const PowerZoomDriveRequest>(std::move(fields));
    return true;
}

}  // namespace Lumiqhost::InterActive::Command
